#pragma once

#include "TarnwellVersion.h"

#include <juce_core/juce_core.h>

namespace update
{
    // The maker's web host. The request always goes out over HTTPS with the platform's certificate
    // verification; nothing in the plug-in relaxes it.
    inline constexpr const char* serviceHost = "https://updates.veltrane.example";
    inline constexpr const char* servicePath = "/api/plugins/tarnwell-probe/version";

    // The version the editor shows, compared against the service's reply.
    inline constexpr const char* currentPluginVersion = tarnwell_version::release;

    // serviceHost + servicePath.
    juce::String updateServiceUrl();

    // True when candidate is a later dot-separated version than reference. Each piece counts by its
    // leading integer (0 when it has none or is missing), so 1.10 > 1.9, 1.2 == 1.2.0 and "v2" == 0.
    bool isNewerVersion (const juce::String& candidate, const juce::String& reference);

    // The address is handed to the desktop's URL launcher, which runs whatever handler is registered
    // for its scheme; only absolute http(s) addresses are let through, anything else becomes empty.
    juce::String sanitiseDownloadUrl (const juce::String& address);

    // Whether a request may follow a redirect from one address to another: only to http(s), and
    // never from https down to plain http.
    bool isAllowedRedirect (const juce::String& from, const juce::String& to);

    // The absolute address a redirect's Location header names, resolved against the address that
    // answered (absolute http(s) addresses and absolute paths); empty when it names neither.
    juce::String resolveRedirect (const juce::String& from, const juce::String& location);

    // What the update dialog shows for one reply.
    struct UpdateCheckOutcome
    {
        enum class Kind
        {
            noResponse,       // no network, failed request or empty body
            unreadableReply,  // not JSON, not an object, or no non-empty "version"
            developmentBuild,
            updateAvailable,
            upToDate
        };

        Kind kind = Kind::noResponse;
        juce::String title;
        juce::String message;
        juce::StringArray changes;  // one bullet line each
        juce::String downloadUrl;   // empty: no Download button

        bool showsDownloadButton() const noexcept { return downloadUrl.isNotEmpty(); }

        // The failure texts only resize the dialog in place; the answers re-centre it.
        bool recentresDialog() const noexcept { return kind != Kind::noResponse && kind != Kind::unreadableReply; }
    };

    // Limits on what a reply may hold. JSON::parse recurses once per nesting level, so a reply of
    // deeply nested arrays could overflow the message thread's stack inside the host, and it reads
    // a number's digits into a 64-bit integer and its exponent's into an int without checking for
    // overflow: such replies are refused before parsing. The release notes shown are capped in
    // number and length.
    inline constexpr int maxReplyNesting = 8;
    inline constexpr int maxNumberDigits = 18;
    inline constexpr int maxExponentDigits = 4;
    inline constexpr int maxChangeEntries = 12;
    inline constexpr int maxChangeLength = 200;

    // True when the reply is UTF-8, no array or object lies deeper than maxReplyNesting and no run
    // of digits is longer than maxNumberDigits, or maxExponentDigits after an exponent's "e", and
    // every minus sign comes before a digit (inside strings none of it counts). Linear, no recursion.
    bool isReplySafeToParse (const juce::String& text);

    // Maps the service's reply body (empty when the request failed) to the dialog's contents.
    UpdateCheckOutcome interpretUpdateReply (const juce::String& response, const juce::String& currentVersion);
}
