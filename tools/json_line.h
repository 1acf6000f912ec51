// A batch prints one JSON object a line for each file:
// {"file":NAME, what the file gave or "error":..., "warnings":[...]}.
#pragma once

#include <sub_doc.h>

#include <string>
#include <string_view>

namespace subparse {

// Appends `text` as a JSON string. A file name may hold any bytes: those
// that are not UTF-8 become U+FFFD, so that every line stays valid JSON.
void append_json_string(std::string &out, std::string_view text);

// {"file":PATH
std::string begin_line(const std::string &path);

// {"file":PATH,"error":MESSAGE,"status":STATUS
std::string error_members(const std::string &path, std::string_view message, int status);

// Closes a line with the document's warnings (none without one) and `note`
// when there is one.
void end_with_warnings(std::string &line, const sub_doc *doc, std::string_view note = {});

}  // namespace subparse
