// The page's program: the game on the web backend, its data fetched by the
// page as one pack and held in memory, its trace on the browser's console.
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/web/backend_web.h"
#include "backends/web/console.h"
#include "backends/web/data_pack.h"
#include "game/game.h"
#include "host/digest.h"
#include "host/progress.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "stage/stage.h"

namespace {

using namespace kelpo;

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

// Bytes the page fetched (see page.js), copied into the program's memory:
// the data pack (kelpoData), which may come in once the program has
// started, or the stage file a share link or the editor gave
// (kelpoStageFile.bytes), there before it starts.
EM_JS(std::uint8_t*, page_bytes, (int stage_file, int* length), {
  const given = stage_file ? (Module.kelpoStageFile && Module.kelpoStageFile.bytes) : Module.kelpoData;
  if (!given) return 0;
  const copy = _malloc(Math.max(1, given.length));
  HEAPU8.set(given, copy);
  HEAP32[length >> 2] = given.length;
  if (!stage_file) Module.kelpoData = null;
  return copy;
});
// Whether the data pack is in; if not, the page wakes the program when it comes.
EM_JS(int, page_data_in, (), {
  if (Module.kelpoData) return 1;
  Module.kelpoDataIn = () => {
    Module.kelpoDataIn = null;
    if (Module.kelpoWake) Module.kelpoWake();
  };
  return 0;
});
// The local time of day in whole seconds, from the page's own clock: the C
// library's local time would first load the time zone's rules.
EM_JS(int, page_seconds_of_day, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
});
EM_JS(double, page_first_stage, (), { return Module.kelpoStageFile ? Module.kelpoStageFile.stage : 1; });
EM_JS(int, page_straight, (), { return Module.kelpoStageFile && Module.kelpoStageFile.straight ? 1 : 0; });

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

std::optional<std::vector<std::uint8_t>> given_stage_file() {
  int length = 0;
  std::uint8_t* bytes = page_bytes(1, &length);
  if (bytes == nullptr) return std::nullopt;
  std::vector<std::uint8_t> copy(bytes, bytes + length);
  std::free(bytes);
  return copy;
}

// The game's files, all in memory: the data pack, and the stage file given
// in place of the game's own.
void add_page_files(FileTable& files, const std::optional<std::vector<std::uint8_t>>& stages) {
  int length = 0;
  if (std::uint8_t* pack = page_bytes(0, &length)) {
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> held(pack, &std::free);
    add_packed_files(files, pack, static_cast<std::size_t>(length));
  }
  if (stages) add_memory_file(files, stage_file_name, *stages);
}

// The page shows the stage played beside the canvas, keeps the furthest
// reached and offers the stages reached as a list; a script plays alone, and
// so does a stage file from the address, which starts where it says.
void show_stage_list(const FileTable& files, bool kept) {
  const std::vector<std::string> names = read_stage_names(files);
  std::string lines;
  for (const std::string& name : names) lines += utf8_text(name) + "\n";
  std::string digest;
  std::string key = stage_file_name;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  if (const auto it = files.in_memory.find(key); kept && it != files.in_memory.end()) {
    const std::vector<std::uint8_t>& bytes = *it->second;
    digest = bytes_digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  page_stages(digest.c_str(), lines.c_str());
}

// The list reads the whole stage file: it is made once the first picture is
// up, long before the menu offers it.
GameHost page_host(WebBackend& backend, const FileTable& files, bool scripted, bool stages_given) {
  const bool kept = !scripted && !stages_given;
  backend.after_first_picture([&files, kept] { show_stage_list(files, kept); });
  GameHost host;
  host.now_playing = [](const NowPlaying& now) {
    page_playing(static_cast<int>(now.scene), now.stage, utf8_text(now.name).c_str());
  };
  if (kept) host.picked_stage = [] { return page_picked_stage(); };
  return host;
}

// The files come in as the program first opens one: the program starts,
// and its first picture goes up, while the page may still be fetching the
// data. A damaged pack ends the program as it is found.
void take_page_files(Platform& pc, const std::optional<std::vector<std::uint8_t>>& stages) {
  try {
    add_page_files(pc.files, stages);
  } catch (const GameError& error) {
    console_error(std::string("kelpo: ") + error.what());
    page_error(error.what());
    throw ProgramEnd{2};
  }
}

int play(WebBackend& backend, bool scripted) {
  ConsoleSink console;  // the trace, a log line each
  auto pc = std::make_unique<Platform>(backend);
  const auto stages = given_stage_file();
  pc->files.memory_only = true;
  backend.before_first_file([] { return page_data_in() != 0; },
                            [&stages](Platform& on) { take_page_files(on, stages); });
  pc->start_tick = tick_of_day_at(page_seconds_of_day());
  pc->trace_out = &console;
  auto game = std::make_unique<Game>(*pc);
  if (stages) {
    game->first_stage = static_cast<int>(std::clamp(page_first_stage(), 1.0, double{highest_stage}));
    game->straight_to_stage = page_straight() != 0;
  }
  game->host = page_host(backend, pc->files, scripted, stages.has_value());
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
