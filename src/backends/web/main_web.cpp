// The page's program: the game on the web backend, its data packed into the
// page's file system, its trace on the browser's console.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "backends/web/backend_web.h"
#include "backends/web/console.h"
#include "game/game.h"
#include "host/data_path.h"
#include "host/digest.h"
#include "host/progress.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "stage/stage.h"

namespace {

using namespace kelpo;

// Where the build packs the game's files (tiles, palettes, ind).
constexpr const char* data_root = "/kelpo";

// The text after ?script= in the page's address, if there is one, and its
// length in bytes: a NUL in it is the script's (and an error at its line),
// not the end of the text.
EM_JS(char*, page_script_text, (int* length), {
  const text = new URLSearchParams(location.search).get('script');
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  HEAP32[length >> 2] = size - 1;
  return copy;
});

// The stage file a share link or the editor gave (page.js writes it into the
// file system before the program starts), and the stage to start from.
EM_JS(char*, page_stages_file, (), {
  const given = Module.kelpoStageFile;
  if (!given) return 0;
  const size = lengthBytesUTF8(given.file) + 1;
  const copy = _malloc(size);
  stringToUTF8(given.file, copy, size);
  return copy;
});
EM_JS(int, page_first_stage, (), { return Module.kelpoStageFile ? Module.kelpoStageFile.stage : 1; });

// The page's own report beside the canvas (see page.js).
EM_JS(void, page_error, (const char* text), { Module.kelpoError(UTF8ToString(text)); });
EM_JS(void, page_ended, (int status), { Module.kelpoEnded(status); });

// What the game shows, and the stage picked in the page's list (see progress.js).
EM_JS(void, page_stages, (const char* digest, const char* names), {
  if (Module.kelpoStages) Module.kelpoStages(UTF8ToString(digest), UTF8ToString(names));
});
EM_JS(void, page_playing, (int scene, int stage, const char* name), {
  if (Module.kelpoPlaying) Module.kelpoPlaying(scene, stage, UTF8ToString(name));
});
EM_JS(int, page_picked_stage, (), { return Module.kelpoPickedStage ? Module.kelpoPickedStage() : 0; });

std::optional<std::string> page_script() {
  int length = 0;
  char* text = page_script_text(&length);
  if (text == nullptr) return std::nullopt;
  std::string script(text, static_cast<std::size_t>(length));
  std::free(text);
  return script;
}

std::optional<std::string> given_stages() {
  char* text = page_stages_file();
  if (text == nullptr) return std::nullopt;
  std::string file(text);
  std::free(text);
  return file;
}

// The page shows the stage played beside the canvas, keeps the furthest
// reached and offers the stages reached as a list; a script plays alone, and
// so does a stage file from the address, which starts where it says.
void show_stage_list(const std::optional<std::string>& stages, bool kept) {
  FileTable files;
  files.root = data_root;
  if (stages) add_host_file(files, stage_file_name, *stages);
  const std::vector<std::string> names = read_stage_names(files);
  std::string lines;
  for (const std::string& name : names) lines += utf8_text(name) + "\n";
  const std::string path = std::string(data_root) + "/" + host_path(stage_file_name);
  const std::string digest = kept ? file_digest(path).value_or("") : std::string();
  page_stages(digest.c_str(), lines.c_str());
}

// The list reads the whole stage file: it is made once the first picture is
// up, long before the menu offers it.
GameHost page_host(WebBackend& backend, bool scripted, const std::optional<std::string>& stages) {
  const bool kept = !scripted && !stages;
  backend.after_first_picture([stages, kept] { show_stage_list(stages, kept); });
  GameHost host;
  host.now_playing = [](const NowPlaying& now) {
    page_playing(static_cast<int>(now.scene), now.stage, utf8_text(now.name).c_str());
  };
  if (kept) host.picked_stage = [] { return page_picked_stage(); };
  return host;
}

int play(WebBackend& backend, bool scripted) {
  ConsoleSink console;  // the trace, a log line each
  auto pc = std::make_unique<Platform>(backend);
  pc->files.root = data_root;
  const auto stages = given_stages();
  if (stages) add_host_file(pc->files, stage_file_name, *stages);
  pc->start_tick = tick_of_day_now();
  pc->trace_out = &console;
  auto game = std::make_unique<Game>(*pc);
  if (stages) game->first_stage = page_first_stage();
  game->host = page_host(backend, scripted, stages);
  const int status = run_game(*game, [](const std::string& line) {
    console_error("kelpo: " + line);
    page_error(line.c_str());
  });
  backend.present_now(*pc);
  return status;
}

}  // namespace

int main() {
  WebOptions options;
  if (const auto text = page_script()) {
    try {
      options.script = parse_script(std::string_view(*text), "script");
    } catch (const ScriptError& error) {
      const std::string text = printable(error.what());
      console_error("kelpo: " + text);
      page_error(text.c_str());
      page_ended(2);
      return 2;
    }
  }
  int status = 0;
  {
    const bool scripted = options.script.has_value();
    WebBackend backend(std::move(options));
    status = play(backend, scripted);
  }
  page_ended(status);
  return status;
}
