// The result document: {"format":NAME,"cues":[{"start":..,"end":..,"lines":[..]
// (,"danmu":true,"mode":..,"color":..,"fontsize":..)}, ...]}, minified.
#pragma once

// Builds the document of the current cue store, under the given format name
// (a plain ASCII word, written as it is), into the current state's result_json (replacing
// any earlier one). 0 when a text was stored, -1 otherwise.
int sub_build_json(const char *format_name);
