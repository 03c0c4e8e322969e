/*
 * Turns a --plugin argument into a running plug-in instance. parsePluginRequest splits a PATH:NAME
 * form; loadPlugin dispatches on what the location is (an existing .vst3, an existing .lv2 folder,
 * or a URI), and each loader lists the plug-ins found there, lets choosePlugin pick one by name,
 * and instantiates it at the given rate and block size. An LV2 bundle is read with lilv from its
 * manifest to learn its URIs; one outside the standard folders is shown to JUCE through a
 * temporary folder holding a link, kept alive by the result's bundleAccess. findInstalledPlugins
 * lists the standard folders of both formats.
 */
#include "PluginLoading.h"

#include "CliSupport.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace cli
{
namespace
{
std::string pathOf (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

bool isBundle (const juce::File& f)
{
    return f.exists() && (f.hasFileExtension ("vst3") || f.hasFileExtension ("lv2"));
}

// "scheme:rest" as RFC 3986 spells a scheme; LV2 names plug-ins by such URIs.
bool hasUriScheme (const std::string& s)
{
    const auto colon = s.find (':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size() || ! std::isalpha ((unsigned char) s[0]))
        return false;
    return std::all_of (s.begin(), s.begin() + (std::ptrdiff_t) colon,
                        [] (char c) { return std::isalnum ((unsigned char) c) || c == '+' || c == '-' || c == '.'; });
}

std::string quotedList (const std::vector<std::string>& names)
{
    // E.g. "'A', 'B'"; an empty list gives an empty string.
    std::string list;
    for (const auto& n : names)
        list += (list.empty() ? "'" : ", '") + n + "'";
    return list;
}

// Which of the plug-ins at a location the request means: the only one, or the one named
// (in any case; an LV2 plug-in also by its URI).
std::size_t choosePlugin (const std::vector<std::string>& names, const std::vector<std::string>& uris,
                          const std::optional<std::string>& wanted, const std::string& where)
{
    if (! wanted)
    {
        // Without --name only a location with exactly one plug-in is accepted.
        if (names.size() == 1)
            return 0;
        throw Failure (where + " holds " + std::to_string (names.size()) + " plug-ins, " + quotedList (names)
                       + ": pick one with --name NAME");
    }

    // Names are compared trimmed and ignoring case; URIs exactly as given. uris is empty for VST3,
    // so there only names can match.
    const auto key = juce::String::fromUTF8 (wanted->c_str()).trim();
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (juce::String::fromUTF8 (names[i].c_str()).trim().equalsIgnoreCase (key) || (i < uris.size() && uris[i] == *wanted))
            matches.push_back (i);

    if (matches.size() == 1)
        return matches.front();
    if (matches.empty())
        throw Failure (where + " has no plug-in named '" + *wanted + "'; it holds " + quotedList (names));
    // The hint to give a URI appears only where URIs were passed, that is for LV2.
    throw Failure (where + " holds several plug-ins named '" + *wanted + "'" + (uris.empty() ? "" : "; give its URI"));
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                                        const std::string& what, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw Failure ("cannot load " + what + (error.isEmpty() ? std::string() : ": " + error.toStdString()));
    return instance;
}

//==================================================================================================
LoadedPlugin loadVst3 (const juce::File& bundle, const std::optional<std::string>& name, double sampleRate, int blockSize)
{
    const auto path = pathOf (bundle);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        throw Failure ("no VST3 plug-in could be loaded from " + path);

    std::vector<std::string> names;
    for (const auto* d : found)
        names.push_back (d->name.toStdString());
    // No URIs are passed, so a VST3 plug-in is chosen by name only.
    const auto& chosen = *found[(int) choosePlugin (names, {}, name, path)];

    LoadedPlugin loaded;
    loaded.instance = instantiate (format, chosen, path, sampleRate, blockSize);
    loaded.location = path;
    return loaded;
}

//==================================================================================================
// LV2. JUCE's LV2 hosting knows the plug-ins of the standard folders (~/.lv2, /usr/lib/lv2,
// /usr/local/lib/lv2) by URI; a bundle elsewhere is shown to it through a folder of its own.

// The names and URIs of the plug-ins a bundle's manifest declares, read without loading any
// binary.
struct Lv2BundleContents
{
    std::vector<std::string> names, uris;
};

Lv2BundleContents readLv2Bundle (const juce::File& bundle)
{
    // The custom deleter frees the lilv world on every way out of this function, a throw included.
    std::unique_ptr<LilvWorld, void (*) (LilvWorld*)> world (lilv_world_new(), lilv_world_free);
    // The bundle is passed to lilv as a folder URI, with a trailing separator.
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    LilvNode* bundleUri = lilv_new_file_uri (world.get(), nullptr, folder.toRawUTF8());
    lilv_world_load_bundle (world.get(), bundleUri);
    lilv_node_free (bundleUri);

    Lv2BundleContents contents;
    const LilvPlugins* all = lilv_world_get_all_plugins (world.get());
    LILV_FOREACH (plugins, i, all)
    {
        const LilvPlugin* plugin = lilv_plugins_get (all, i);
        LilvNode* name = lilv_plugin_get_name (plugin);
        // A plug-in without a name gets an empty one, so names and uris stay aligned index by
        // index for choosePlugin.
        contents.names.push_back (name != nullptr ? lilv_node_as_string (name) : "");
        contents.uris.push_back (lilv_node_as_uri (lilv_plugin_get_uri (plugin)));
        lilv_node_free (name);
    }
    return contents;
}

std::filesystem::path canonicalPath (const juce::File& f)
{
    std::error_code ignored;
    // With an error_code, a path that cannot be resolved gives an empty path instead of throwing.
    return std::filesystem::weakly_canonical (f.getFullPathName().toStdString(), ignored);
}

bool isInStandardFolder (const juce::File& bundle, juce::LV2PluginFormat& format)
{
    // The bundle's folder, resolved through links, is compared with each default LV2 search
    // folder.
    const auto parent = canonicalPath (bundle.getParentDirectory());
    const auto folders = format.getDefaultLocationsToSearch();
    for (int i = 0; i < folders.getNumPaths(); ++i)
        if (canonicalPath (folders[i]) == parent)
            return true;
    return false;
}

// A temporary folder that holds only a link to the bundle, so that JUCE loads that bundle and
// no neighbour of it.
struct LinkFolder
{
    // A fresh name in the temporary folder; loadLv2Bundle creates it, and the destructor removes
    // it and the link inside.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tarnwell-probe-lv2-", "", false);
    ~LinkFolder() { folder.deleteRecursively(); }
};

LoadedPlugin loadLv2 (juce::LV2PluginFormat& format, const std::string& uri, const std::string& what, double sampleRate,
                      int blockSize, std::shared_ptr<void> access = {})
{
    juce::OwnedArray<juce::PluginDescription> found;
    // The URI is looked up among the plug-ins the format knows, and the first description found is
    // used.
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
        throw Failure ("no LV2 plug-in could be loaded from " + what);

    LoadedPlugin loaded;
    // Stored so a temporary link folder lasts as long as the loaded plug-in.
    loaded.bundleAccess = std::move (access);
    loaded.instance = instantiate (format, *found[0], what, sampleRate, blockSize);
    loaded.location = uri;
    return loaded;
}

LoadedPlugin loadLv2Bundle (const juce::File& bundle, const std::optional<std::string>& name, double sampleRate, int blockSize)
{
    const auto path = pathOf (bundle);
    // Checked before lilv reads anything, to give a clearer error.
    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        throw Failure ("no LV2 plug-in could be loaded from " + path + " (it has no manifest.ttl)");

    const auto contents = readLv2Bundle (bundle);
    if (contents.uris.empty())
        throw Failure ("no LV2 plug-in could be loaded from " + path);
    const auto& uri = contents.uris[choosePlugin (contents.names, contents.uris, name, path)];

    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> known;
    format.findAllTypesForFile (known, uri);
    // JUCE already knows this URI from the standard folders; the bundle is loaded directly only if
    // it is itself there.
    if (! known.isEmpty())
    {
        // An LV2 host loads one plug-in per URI, the first it finds in the standard folders.
        if (! isInStandardFolder (bundle, format))
            throw Failure (path + " holds " + uri + ", which is also installed in a standard LV2 folder and would be"
                           " loaded in its place: measure that one by its URI, or remove it");
        return loadLv2 (format, uri, path, sampleRate, blockSize);
    }

    // Shared so the folder lives on in the result; if creation fails and the throw below runs, it
    // is removed at once.
    auto links = std::make_shared<LinkFolder>();
    if (! links->folder.createDirectory()
        || ! bundle.createSymbolicLink (links->folder.getChildFile (bundle.getFileName()), false))
        throw Failure ("cannot load " + path + ": no temporary folder for it");
    // Only the link folder is searched, so the format learns this bundle and nothing beside it.
    format.searchPathsForPlugins (juce::FileSearchPath (links->folder.getFullPathName()), false);
    return loadLv2 (format, uri, path, sampleRate, blockSize, links);
}

LoadedPlugin loadLv2Uri (const std::string& uri, const std::optional<std::string>& name, double sampleRate, int blockSize)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
        throw Failure ("no LV2 plug-in " + uri + " is installed (in "
                       + format.getDefaultLocationsToSearch().toString().replace (";", ", ").toStdString() + ")");
    if (name)
        choosePlugin ({ found[0]->name.toStdString() }, { uri }, name, uri);
    return loadLv2 (format, uri, uri, sampleRate, blockSize);
}
} // namespace

//==================================================================================================
PluginRequest parsePluginRequest (const std::string& plugin, const std::optional<std::string>& name)
{
    // PATH:NAME is tried only without --name and when the whole argument is not an existing file;
    // it splits at the last colon and the left part must be an existing bundle, e.g.
    // "Fx.vst3:Drive". A URI is not split, as its left part is no bundle.
    if (! name && ! fileArgument (plugin).exists())
    {
        const auto colon = plugin.rfind (':');
        if (colon != std::string::npos && colon > 0 && colon + 1 < plugin.size() && isBundle (fileArgument (plugin.substr (0, colon))))
            return { plugin.substr (0, colon), plugin.substr (colon + 1) };
    }
    return { plugin, name };
}

LoadedPlugin loadPlugin (const PluginRequest& request, double sampleRate, int blockSize)
{
    const auto file = fileArgument (request.location);
    // An existing file wins over reading the argument as a URI; an existing .lv2 that is not a
    // folder ends in the error below.
    if (file.exists())
    {
        if (file.hasFileExtension ("vst3"))
            return loadVst3 (file, request.name, sampleRate, blockSize);
        if (file.hasFileExtension ("lv2") && file.isDirectory())
            return loadLv2Bundle (file, request.name, sampleRate, blockSize);
        throw Failure (pathOf (file) + " is not a VST3 or LV2 plug-in (a .vst3 or .lv2 bundle, or an LV2 URI)");
    }
    // A location that does not exist is taken as an LV2 URI when it has a scheme; anything else is
    // reported as missing.
    if (hasUriScheme (request.location))
        return loadLv2Uri (request.location, request.name, sampleRate, blockSize);
    throw Failure ("no such plug-in: " + pathOf (file));
}

std::vector<InstalledPlugin> findInstalledPlugins()
{
    std::vector<InstalledPlugin> installed;
    const auto addFormat = [&installed] (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders)
    {
        const auto first = installed.size();
        for (const auto& location : format.searchPathsForPlugins (folders, true))
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, location);
            for (const auto* t : types)
                installed.push_back ({ t->name.toStdString(), format.getName().toStdString(), location.toStdString() });
        }
        // Sorts only this format's entries, ignoring case and keeping the order of equal names, so
        // all VST3 plug-ins come before the LV2 ones.
        std::stable_sort (installed.begin() + (std::ptrdiff_t) first, installed.end(), [] (const auto& a, const auto& b)
                          { return juce::String (a.name).compareIgnoreCase (juce::String (b.name)) < 0; });
    };

    juce::VST3PluginFormat vst3;
    addFormat (vst3, vst3.getDefaultLocationsToSearch());
    // JUCE's LV2 hosting has read the standard folders when it was made; reading them again
    // only makes lilv warn about every plug-in.
    juce::LV2PluginFormat lv2;
    addFormat (lv2, {});
    return installed;
}
} // namespace cli
