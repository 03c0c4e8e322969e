/*
 * Turns a MeasurementReport into either a short plain-text summary or one JSON object. The text
 * form starts with the verdict line, then the figure lines, then any further findings, then the
 * latency that cancels a found lag. The JSON form is built from JsonObject, a small builder that
 * appends "key": value pairs in call order. Each pair goes on its own line at a given indent, and
 * findings become an array of nested JsonObjects at indent 4. Every text value passes through
 * quoted, which escapes it for JSON.
 */
#include "ReportOutput.h"

#include <juce_core/juce_core.h>

namespace cli
{
namespace
{
// Reads the bytes as UTF-8 so that non-ASCII text is escaped as characters rather than as single
// bytes.
std::string quoted (const std::string& text)
{
    std::string s (1, '"');
    s += juce::JSON::escapeString (juce::String::fromUTF8 (text.c_str())).toStdString();
    s += '"';
    return s;
}

// One object per line of "key": value pairs, in the order given.
class JsonObject
{
public:
    // The margin is the column of the closing brace; keys sit two spaces further in.
    explicit JsonObject (int indent) : margin (static_cast<std::size_t> (indent), ' ') {}

    JsonObject& add (const char* key, const std::string& rawValue)
    {
        // Only pairs after the first get a leading ",\n". So add("a","1") then add("b","2") at
        // indent 0 gives two lines, "  "a": 1," and "  "b": 2".
        body += (body.empty() ? "" : ",\n") + margin + "  " + quoted (key) + ": " + rawValue;
        return *this;
    }
    JsonObject& text (const char* key, const std::string& value) { return add (key, quoted (value)); }
    // Figures to the decimals they mean something at, so the file reads as the terminal does.
    JsonObject& figure (const char* key, double value, int decimals) { return add (key, reportNumber (value, decimals)); }
    JsonObject& count (const char* key, int value) { return add (key, std::to_string (value)); }
    JsonObject& flag (const char* key, bool value) { return add (key, value ? "true" : "false"); }

    // An empty body still yields braces around a blank line.
    std::string str() const { return "{\n" + body + "\n" + margin + "}"; }

private:
    std::string margin, body;
};
} // namespace

std::string reportText (const MeasurementReport& report)
{
    std::string text = "Verdict: " + verdictLine (report) + "\n";
    for (const auto& line : reportFigureLines (report))
        text += line + "\n";
    // Starts at index 1, so the first finding never gets an "Also:" line; each later one does.
    for (std::size_t i = 1; i < report.findings.size(); ++i)
        text += "Also:         " + report.findings[i].text + "\n";
    if (report.lagFound)
        text += "To compensate the lag: --latency " + reportNumber (report.cancelLatencyX - report.cancelLatencyY, 2) + "\n";
    return text;
}

std::string reportJson (const MeasurementReport& report)
{
    std::string findings;
    // Each finding object starts on its own line, four spaces in, with a comma before every one
    // but the first.
    for (const auto& finding : report.findings)
        findings += std::string (findings.empty() ? "\n    " : ",\n    ")
                    + JsonObject (4)
                          .text ("kind", findingKindName (finding.kind))
                          .text ("severity", verdictName (finding.severity))
                          .text ("text", finding.text)
                          .str();

    // The keys always appear, in this order, whatever the report holds. An empty findings list
    // prints as "[]"; otherwise the closing bracket gets its own line, indented two spaces.
    return JsonObject (0)
               .text ("verdict", verdictName (report.verdict))
               .text ("reason", report.reason)
               .figure ("fitErrorDb", report.fitErrorDb, 2)
               .figure ("memory", report.memory, 4)
               .figure ("memoryAtX", report.memoryAtX, 4)
               .flag ("lagFound", report.lagFound)
               .figure ("lagSamples", report.lag, 3)
               .figure ("memoryLagCancelled", report.memoryLagCancelled, 4)
               .flag ("lagExplainsLoop", report.lagExplainsLoop)
               .figure ("cancelLatencyX", report.cancelLatencyX, 3)
               .figure ("cancelLatencyY", report.cancelLatencyY, 3)
               .figure ("cancelLatency", report.cancelLatencyX - report.cancelLatencyY, 3)
               .count ("inputLevels", report.inputLevels)
               .count ("periodSamples", report.period)
               .figure ("toneFrequencyHz", report.toneFrequency, 2)
               .figure ("suggestedFrequencyHz", report.suggestedFrequency, 2)
               .figure ("peakXDbfs", report.peakXDb, 2)
               .figure ("peakYDbfs", report.peakYDb, 2)
               .count ("clippedRunsX", report.clippedRunsX)
               .count ("clippedRunsY", report.clippedRunsY)
               .flag ("lowInput", report.lowInput)
               .add ("findings", "[" + findings + (findings.empty() ? "]" : "\n  ]"))
               .str()
           + "\n";
}
} // namespace cli
