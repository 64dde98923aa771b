// What kelpo-stage prints for check and for a way found by hand: one text,
// for the command line and for the editor in the page alike.
#pragma once

#include <ostream>
#include <string>

#include "check_ways.h"
#include "timing.h"

namespace kelpo::stage_tools {

// check's lines for `file` (named `shown` in them), then its summary line
// when there is no problem. Returns the status: 1 with an error (or with
// any problem when strict), else 0.
int check_report(const std::string& file, const std::string& shown, bool strict, const HandOptions& options,
                 std::ostream& out);
// The same, the ways looked for as ways says (its hand, its around).
int check_report(const std::string& file, const std::string& shown, bool strict, WayCheck& ways, std::ostream& out);

// solve's lines for stage `number`'s way by hand: its passes, techniques,
// narrowest window and each key with its delay and window.
void human_way_report(int number, const HumanWay& found, std::ostream& out);

std::string ms_text(double ms);

}  // namespace kelpo::stage_tools
