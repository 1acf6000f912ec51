// The result document: {"format":NAME,"cues":[{"start":..,"end":..,"lines":[..]
// (,"danmu":true,"mode":..,"color":..,"fontsize":..)}, ...]}, minified.
#pragma once

#include "sub_util/state.h"

// Builds the document of a state's cue store, under the given format name
// (a plain ASCII word, written as it is), into its result_json (replacing
// any earlier one). 0 when a text was stored, -1 otherwise.
int sub_build_json(sub_state &st, const char *format_name);
