// The one way a run ends, whatever the host: the program played until it
// stops, its error reported, its files closed, and an exit status.
#include "game/game.h"
#include "platform/backend.h"
#include "platform/safe_text.h"

namespace kelpo {

int run_game(Game& game, const std::function<void(const std::string&)>& tell_error) {
  Platform& pc = game.pc;
  int status = 0;
  try {
    try {
      run_program(game);
    } catch (GameError& caught) {
      add_stage_context(game, caught);
      const GameError& error = caught;
      report_error(pc, error);
      tell_error(printable(error_summary(pc, error)));
      status = 1;
      try {
        pc.host.error_pause(pc);
      } catch (const ProgramEnd&) {
        // Closing the window during the pause still ends in failure.
      }
    }
  } catch (const ProgramEnd& end) {
    // The menu's quit, the window closed, the script done or --until reached.
    status = end.status;
  }
  close_all_files(pc);
  return status;
}

}  // namespace kelpo
