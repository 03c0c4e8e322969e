/*
 * Applies the rules an update check holds untrusted input to: version comparison, checks on the
 * download and redirect addresses, a linear pre-scan that decides whether a reply may reach
 * juce::JSON::parse, and the mapping of a reply to the dialog's title, message, release notes and
 * download address. interpretUpdateReply is the entry point and calls the pre-scan, the address
 * check and the comparison. The functions keep no state; each works on its arguments and the
 * header's constants alone.
 */
#include "UpdateCheck.h"

#include <cstring>

namespace update
{
    juce::String updateServiceUrl()
    {
        return juce::String (serviceHost) + servicePath;
    }

    namespace
    {
        // Keeps empty pieces: "1..2" gives "1", "", "2", a trailing dot adds an empty last piece,
        // and an empty string gives one empty piece.
        juce::StringArray splitAtDots (const juce::String& text)
        {
            juce::StringArray pieces;
            int start = 0;

            for (;;)
            {
                const int dot = text.indexOfChar (start, '.');

                if (dot < 0)
                {
                    pieces.add (text.substring (start));
                    return pieces;
                }

                pieces.add (text.substring (start, dot));
                start = dot + 1;
            }
        }

        // Leading integer after optional white space and sign; 0 without digits.
        juce::int64 leadingInteger (const juce::String& piece)
        {
            // Example: " -12x" gives -12, "v2" gives 0 and "+7" gives 7.
            auto p = piece.getCharPointer().findEndOfWhitespace();
            bool negative = false;

            if (*p == '-' || *p == '+')
            {
                negative = *p == '-';
                ++p;
            }

            // Capping at 2^48 keeps value * 10 far below the int64 limit however many digits
            // follow.
            juce::int64 value = 0;

            for (; *p >= '0' && *p <= '9'; ++p)
                value = std::min (value * 10 + (juce::int64) (*p - '0'), (juce::int64) 1 << 48); // saturates

            return negative ? -value : value;
        }
    }

    bool isNewerVersion (const juce::String& candidate, const juce::String& reference)
    {
        const auto a = splitAtDots (candidate);
        const auto b = splitAtDots (reference);

        // Missing pieces count as 0, so "1.2" against "1.2.0" ties at every step and ends false,
        // while "1.10" against "1.9" returns true at the second piece since 10 > 9.
        for (int i = 0; i < std::max (a.size(), b.size()); ++i)
        {
            const auto x = i < a.size() ? leadingInteger (a[i]) : 0;
            const auto y = i < b.size() ? leadingInteger (b[i]) : 0;

            if (x > y) return true;
            if (x < y) return false;
        }

        return false;
    }

    juce::String sanitiseDownloadUrl (const juce::String& address)
    {
        // No white space or control characters: they have no place in an address and could change
        // how a launcher splits it.
        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            // Code points up to 0x20 cover the space and every ASCII control character, and 0x7f
            // is DEL.
            if (c <= 0x20 || c == 0x7f)
                return {};
        }

        const auto lower = address.toLowerCase();
        int schemeLength = 0;

        // Matched on a lower-cased copy, so an upper-case scheme passes too, but the original
        // spelling is what gets returned.
        if (lower.startsWith ("https://"))
            schemeLength = 8;
        else if (lower.startsWith ("http://"))
            schemeLength = 7;
        else
            return {};

        // The authority (host) must not be empty.
        const auto rest = address.substring (schemeLength);
        const int end = rest.indexOfAnyOf ("/?#");
        const auto authority = end < 0 ? rest : rest.substring (0, end);

        if (authority.isEmpty())
            return {};

        return address;
    }

    namespace
    {
        juce::String schemeOf (const juce::String& address)
        {
            const auto lower = address.toLowerCase();
            if (lower.startsWith ("https://")) return "https";
            if (lower.startsWith ("http://"))  return "http";
            return {};
        }
    }

    bool isAllowedRedirect (const juce::String& from, const juce::String& to)
    {
        const auto target = schemeOf (to);

        // Runs the full address check too, so a target with white space or no host is refused even
        // when its scheme is acceptable.
        if (target.isEmpty() || sanitiseDownloadUrl (to).isEmpty())
            return false;

        // Only an https-to-http step is refused; http to https and moves within one scheme pass,
        // and a source without a recognised scheme puts no further limit on the target.
        return ! (schemeOf (from) == "https" && target != "https");
    }

    juce::String resolveRedirect (const juce::String& from, const juce::String& location)
    {
        const auto trimmed = location.trim();

        // A Location that already names http or https is returned as is; whether it may be
        // followed is left to isAllowedRedirect.
        if (schemeOf (trimmed).isNotEmpty())
            return trimmed;

        // An absolute path on the same host.
        if (trimmed.startsWithChar ('/') && ! trimmed.startsWith ("//") && schemeOf (from).isNotEmpty())
        {
            // The part of from up to the first / ? or # after its :// is kept and the path
            // appended; a from with no path is kept whole. Scheme-relative "//" and relative paths
            // fall through to the empty result.
            const int hostStart = from.indexOf ("://") + 3;
            const int pathStart = from.indexOfAnyOf ("/?#", hostStart);
            return (pathStart < 0 ? from : from.substring (0, pathStart)) + trimmed;
        }

        return {};
    }

    bool isReplySafeToParse (const juce::String& text)
    {
        // JUCE walks a string by its UTF-8 lead bytes, and a broken sequence at the end would lead
        // that walk past the terminator: such text is refused first.
        const auto* bytes = text.toRawUTF8();
        if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes)))
            return false;

        // Byte by byte: the characters that matter are ASCII, which never occur inside a UTF-8
        // sequence.
        int depth = 0, digits = 0, digitLimit = maxNumberDigits;
        // The last two characters outside strings let the first digit of a run tell whether it
        // follows an "e", or an "e" and a sign, and so begins an exponent.
        char previous = 0, beforePrevious = 0; // outside strings
        bool inString = false;

        for (auto* p = bytes; *p != 0; ++p)
        {
            const char c = *p;

            if (inString)
            {
                if (c == '\\')
                {
                    // Skips the escaped character, so an escaped quote never ends the string; a
                    // backslash as the last byte ends the scan.
                    if (*++p == 0)
                        break;
                }
                else if (c == '"')
                {
                    inString = false;
                }
                continue;
            }

            if (c >= '0' && c <= '9')
            {
                if (digits == 0)
                {
                    auto isE = [] (char e) { return e == 'e' || e == 'E'; };
                    const bool exponent = isE (previous) || ((previous == '+' || previous == '-') && isE (beforePrevious));
                    // Example: in "1e+12345" the run after "e+" has limit 4, so its fifth digit
                    // refuses the reply; any other run refuses it at its nineteenth digit.
                    digitLimit = exponent ? maxExponentDigits : maxNumberDigits;
                }
                if (++digits > digitLimit)
                    return false;
            }
            else
            {
                // Any non-digit, the decimal point included, ends a run, so a number's integer and
                // fraction parts are limited separately.
                digits = 0;
            }
            // JUCE reads whatever follows a minus sign as a number's digits, a string's included.
            if (c == '-' && ! (p[1] >= '0' && p[1] <= '9'))
                return false;
            beforePrevious = previous;
            previous = c;

            if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxReplyNesting)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return true;
    }

    namespace
    {
        juce::StringArray cappedChanges (const juce::var& entries)
        {
            juce::StringArray changes;

            if (const auto* array = entries.getArray())
            {
                for (const auto& entry : *array)
                {
                    // Keeps at most maxChangeEntries entries and drops the rest.
                    if (changes.size() == maxChangeEntries)
                        break;

                    auto text = entry.toString();
                    if (text.length() > maxChangeLength)
                        text = text.substring (0, maxChangeLength - 1).trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
                    changes.add (text);
                }
            }

            return changes;
        }
    }

    UpdateCheckOutcome interpretUpdateReply (const juce::String& response, const juce::String& currentVersion)
    {
        using Kind = UpdateCheckOutcome::Kind;
        UpdateCheckOutcome outcome;
        outcome.title = "Update Check";

        if (response.isEmpty())
        {
            outcome.kind = Kind::noResponse;
            outcome.message = "Unable to check for updates.\nPlease check your internet connection.";
            return outcome;
        }

        // A reply that fails the pre-scan becomes a void var, which has no object and so lands in
        // unreadableReply like malformed JSON.
        const auto reply = isReplySafeToParse (response) ? juce::JSON::parse (response) : juce::var();
        const auto* object = reply.getDynamicObject();

        juce::String latest;
        if (object != nullptr && object->hasProperty ("version"))
            latest = object->getProperty ("version").toString();

        if (latest.isEmpty())
        {
            outcome.kind = Kind::unreadableReply;
            outcome.message = "Unable to parse update information from server.";
            return outcome;
        }

        // Read for every answer kind; an address failing sanitiseDownloadUrl becomes empty and so
        // hides the Download button.
        outcome.downloadUrl = sanitiseDownloadUrl (object->getProperty ("downloadWindows").toString());

        const auto changes = cappedChanges (object->getProperty ("changes"));

        // Checked before the comparison, so a development build never reports an update or being
        // up to date.
        if (currentVersion.startsWith ("dev-"))
        {
            outcome.kind = Kind::developmentBuild;
            outcome.title = "Development Build";
            outcome.message = "You are running a development build.\n\nLatest release: v" + latest;
            outcome.changes = changes;
        }
        else if (isNewerVersion (latest, currentVersion))
        {
            outcome.kind = Kind::updateAvailable;
            outcome.title = "Update Available";
            outcome.message = "A new version is available: v" + latest + "\nYou have: v" + currentVersion;
            outcome.changes = changes;
        }
        else
        {
            // Covers equal versions and a reply older than the current one; no release notes are
            // shown then.
            outcome.kind = Kind::upToDate;
            outcome.title = "You're Up to Date";
            outcome.message = "You are running the latest version. (v" + currentVersion + ")";
        }

        return outcome;
    }
}
