// The result document: {"format":NAME,"cues":[{"start":..,"end":..,"lines":[..]
// (,"danmu":true,"mode":..,"color":..,"fontsize":..)}, ...]}, minified.
#pragma once

// Builds the document of the current cue store into g_sub.result_json
// (replacing any earlier one). 0 when a text was stored, -1 otherwise.
int sub_build_json();
