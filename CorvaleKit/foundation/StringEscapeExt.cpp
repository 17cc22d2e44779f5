/*
 * Holds fixed escape tables, each built once on first use as a function-local static, and applies
 * them to text. The wrappers differ only in which table they pass.
 */
#include "CorvaleKit/foundation/StringEscapeExt.h"

namespace corvale {

const EscapeTable& escapeSequences() {
    static const EscapeTable table{
        {"\\", "\\\\"},          {std::string(1, '\0'), "\\0"}, {"\t", "\\t"}, {"\n", "\\n"},
        {"\r", "\\r"},           {"\"", "\\\""},                {"'", "\\\\'"},
    };
    return table;
}

const EscapeTable& escapeSequences1() {
    static const EscapeTable table{
        {"\\", "\\\\"},          {std::string(1, '\0'), "\\0"}, {"\t", "\\t"}, {"\n", "\\n"},
        {"\r", "\\r"},           {"\"", "\\\""},                {"'", "\\'"},
    };
    return table;
}

const EscapeTable& escapeSequencesCsv() {
    // Only the double quote needs escaping inside a quoted CSV field.
    static const EscapeTable table{{"\"", "\"\""}};
    return table;
}

const EscapeTable& escapeSequencesXML() {
    static const EscapeTable table{{"&", "&amp;"}, {"\"", "&quot;"}, {"<", "&lt;"}};
    return table;
}

std::string escapeChars(std::string_view text) { return escapeSequences().apply(text); }

std::string escapeChars1(std::string_view text) { return escapeSequences1().apply(text); }

std::string escapeCharsCsv(std::string_view text) { return escapeSequencesCsv().apply(text); }

std::string escapeCharsXML(std::string_view text) { return escapeSequencesXML().apply(text); }

std::string escapeFFmpegFileName(std::string_view text) {
    // The backslash step comes before the quote step, so the backslash put in front of a quote is
    // not doubled: a"b becomes a\"b.
    static const EscapeTable steps{{"\\", "\\\\"}, {"\"", "\\\""}};
    return steps.apply(text);
}

}  // namespace corvale
