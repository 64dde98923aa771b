// A display that goes away (the X server ends) ends kelpo with its own
// one-line report and status 1, not with the windowing library's message.
#pragma once

namespace kelpo {

// Call once the window is open.
void report_a_lost_display();

}  // namespace kelpo
