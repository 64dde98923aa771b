// kelpo: the command line, the choice of backend, the run and its error report.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/game.h"
#include "backends/headless/backend_headless.h"
#include "host/atomic_file.h"
#include "host/command_line.h"
#include "host/data_search.h"
#include "host/digest.h"
#include "host/display.h"
#include "host/paths.h"
#include "host/progress.h"
#include "host/recording.h"
#include "host/settings_file.h"
#include "host/version.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"
#include "platform/stream_sink.h"
#ifdef KELPO_HAVE_SDL
#include "backends/sdl/backend_sdl.h"
#endif
#ifdef KELPO_HANDS_WINDOWS
#include "backends/window_program.h"
#endif

namespace {

using namespace kelpo;

// A refusal of the command line that needs no usage hint: one line, status 2.
struct RefusedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Standard output and error go through stdio, as the C++ streams tied to
// them would write: a run that prints nothing then builds no stream, and
// the C++ library's locales are never set up.
void put_out(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

// The command line as given, for the messages that name its arguments.
std::vector<std::string> given_arguments;

// "kelpo: LINE" on standard error, after whatever standard output holds
// (as standard error's stream, tied to standard output's, had it). Every
// argument in it is escaped and cut, as every name in a message is.
void say_error(std::string_view line) {
  std::fflush(stdout);
  std::string text = "kelpo: ";
  text += message_line(line, given_arguments);
  text += '\n';
  put_out(stderr, text);
}

// A window that cannot be opened (no display aside): status 1.
[[maybe_unused]] int say_no_window(std::string_view why) {
  say_error("cannot open a window: " + printable(why));
  return 1;
}

// Standard error as a stream, for what reports through one (the settings'
// warnings): made only where a settings file is read.
class ErrorBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : std::fputc(c, stderr);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), stderr));
  }
};

struct ErrorStream {
  ErrorBuffer buffer;
  std::ostream out{&buffer};
};

// The trace on standard output, each write flushed as it is made.
class StandardOutputSink final : public TextSink {
 public:
  bool write(std::string_view lines) override {
    return std::fwrite(lines.data(), 1, lines.size(), stdout) == lines.size() && std::fflush(stdout) == 0;
  }
};

// With a settings file, a script's keys stand for the host's keys: its key map turns them into PC keys.
void map_script_keys(std::vector<ScriptEvent>& script, const Settings& settings) {
  for (ScriptEvent& event : script) {
    if (event.kind == ScriptEvent::Kind::Key || event.kind == ScriptEvent::Kind::Down ||
        event.kind == ScriptEvent::Kind::Up) {
      event.key = mapped_key(settings.keys, key_name(event.key), event.key);
    }
  }
}

std::string recording_failure(const LineFile& file) {
  return "cannot write the recording " + in_quotes(file.path().string()) + ": " + file.failure() +
         "; it ends at its last whole line";
}

// A file the run writes line by line, and the stream over it; both made
// only when the file is asked for.
struct LineOutput {
  LineFile file;
  std::ostream stream{&file};
};

// The trace and the recording. Each line reaches the disk as it is written,
// and a disk that fills up leaves the file at its last whole line.
struct Outputs {
  std::optional<LineOutput> trace;
  bool trace_to_stdout = false;  // --trace -
  std::optional<LineOutput> record;
};

void open_outputs(Outputs& outputs, const Options& options) {
  if (options.trace) {
    if (*options.trace == "-") {
      outputs.trace_to_stdout = true;
    } else {
      LineFile& file = outputs.trace.emplace().file;
      // A window may be killed: its trace is kept line by line, as it is watched.
      file.publish_each_line = !options.headless;
      file.open(*options.trace);
    }
  }
  if (options.record) {
    LineOutput& record = outputs.record.emplace();
    // The window goes on playing when its recording fails: the player hears
    // of it once; a headless run ends there with status 1.
    if (!options.headless) {
      record.file.on_failure = [](const LineFile& file) { say_error(printable(recording_failure(file))); };
      // A window may be killed: what was played so far is kept, line by line.
      record.file.publish_each_line = true;
    }
    record.file.open(*options.record);
  }
}

// The platform knows only that an output failed; here it gets its name.
OutputError named_failure(const Outputs& outputs, const OutputError& error) {
  if (outputs.record && !outputs.record->file.failure().empty()) {
    return OutputError(recording_failure(outputs.record->file));
  }
  if (outputs.trace && !outputs.trace->file.failure().empty()) {
    return OutputError("cannot write the trace " + in_quotes(outputs.trace->file.path().string()) + ": " +
                       outputs.trace->file.failure());
  }
  return error;
}

// The last lines out, and any failure on the way said now.
void close_outputs(Outputs& outputs, const Options& options) {
  if ((outputs.trace && !outputs.trace->stream.flush()) || (outputs.trace_to_stdout && std::fflush(stdout) != 0)) {
    throw named_failure(outputs, OutputError("cannot write the trace"));
  }
  if (outputs.record &&
      (!outputs.record->stream.flush() || (options.headless && !outputs.record->file.failure().empty()))) {
    throw named_failure(outputs, OutputError("cannot write the recording"));
  }
}

// The recording's header, once the settings say how the run starts.
void write_header(Outputs& outputs, const Options& options, const std::string& stages_digest,
                  const Settings& settings) {
  if (!outputs.record) return;
  std::ostream& out = outputs.record->stream;
  out << recording_header(kelpo_version(), data_digest(*options.data, data_file_names(), options.stages_file),
                          RecordingStart{options.first_stage, stages_digest, settings.keys_kept})
      << std::flush;
  if (!out) throw OutputError(recording_failure(outputs.record->file));
}

// Runs the game on a ready backend until the program ends; the exit status.
int play(Backend& backend, const Options& options, Outputs& outputs, std::uint32_t start_tick,
         const Settings& settings, GameHost host = {}) {
  auto pc = std::make_unique<Platform>(backend);
  pc->keyboard.delay_ns = typematic_delay_ns(settings);
  pc->keyboard.period_ns = typematic_period_ns(settings);
  pc->keyboard.keep_last_flushed = settings.keys_kept;
  pc->files.root = *options.data;
  if (options.stages_file) add_host_file(pc->files, stage_file_name, *options.stages_file);
  pc->start_tick = start_tick;
  StandardOutputSink stdout_sink;
  std::optional<StreamSink> trace_sink;
  std::optional<StreamSink> record_sink;
  std::optional<ScriptRecorder> recorder;
  if (outputs.trace_to_stdout) pc->trace_out = &stdout_sink;
  if (outputs.trace) pc->trace_out = &trace_sink.emplace(outputs.trace->stream);
  if (outputs.record) pc->record_out = &recorder.emplace(record_sink.emplace(outputs.record->stream));
  auto game = std::make_unique<Game>(*pc);
  game->first_stage = options.first_stage;
  game->host = std::move(host);
  try {
    return run_game(*game, [](const std::string& line) { say_error(line); });
  } catch (const OutputError& error) {
    throw named_failure(outputs, error);
  }
}

// The game's files: where --data says, else the first folder that has them.
std::optional<std::filesystem::path> data_folder(const Options& options) {
  if (options.data) return options.data;
  const auto folders = data_folders(std::filesystem::current_path(), program_dir(), installed_data_dir());
  if (auto found = find_data(folders, options.stages_file.has_value())) return found;
  say_error(printable(data_not_found_message(folders)));
  return std::nullopt;
}

// The stage file given with --stages must be there to be read, a file no
// larger than a stage file can be.
void check_stages_file(const std::filesystem::path& file) {
  try {
    std::uint64_t size = 0;
    (void)open_bounded(file, stage_file_limit, size);
  } catch (const ReadError& error) {
    throw RefusedError("cannot read the stage file " + std::string(error.what()));
  }
}

// --stage N past the file's last stage is refused before anything starts.
// A file the game cannot read that far is left to the game, which reports
// where it stops.
void check_first_stage(const Options& options) {
  if (options.first_stage <= 1) return;
  FileTable files;
  files.root = *options.data;
  if (options.stages_file) add_host_file(files, stage_file_name, *options.stages_file);
  const std::optional<int> found = stages_in_file(files, options.first_stage);
  if (!found) return;
  const int count = *found;
  if (count >= options.first_stage) return;
  const std::string file = options.stages_file ? options.stages_file->string() : std::string(stage_file_name);
  throw RefusedError("--stage " + std::to_string(options.first_stage) + " is past the last stage: " + file +
                     " has " + std::to_string(count) + " stage" + (count == 1 ? "" : "s"));
}

// The stage file the game reads, as the host names it; empty when it is not there.
std::filesystem::path stage_file_path(const Options& options) {
  if (options.stages_file) return *options.stages_file;
  try {
    return resolve_dos_path(*options.data, stage_file_name);
  } catch (const GameError&) {
    return {};
  }
}

// The stage file played, for the window's progress and the recording.
struct StagesPlayed {
  std::filesystem::path file;  // empty when not known
  std::string digest;          // empty when not known
};

StagesPlayed stages_played(const Options& options) {
  // A headless run that records nothing need not read the stage file twice.
  if (!options.record && options.headless) return {};
  StagesPlayed stages{stage_file_path(options), {}};
  if (!stages.file.empty()) stages.digest = file_digest(stages.file).value_or("");
  return stages;
}

// A headless run is the same on every machine: settings only when named.
Settings headless_settings(const Options& options) {
  if (!options.config) return {};
  try {
    ErrorStream warn;
    return load_settings(*options.config, false, warn.out).settings;
  } catch (const SettingsError& error) {
    throw UsageError(error.what());
  }
}

// Everything the script needs is checked before the run starts.
HeadlessOptions headless_options(const Options& options, const Settings& settings) {
  HeadlessOptions headless;
  if (options.script) {
    headless.script = load_script_file(*options.script);
    headless.script_name = *options.script;
    if (options.config) map_script_keys(headless.script, settings);
  }
  if (options.shots) {
    headless.shots_dir = *options.shots;
  }
  check_shots(headless.script, headless.shots_dir, headless.script_name);
  headless.until_ticks = options.until;
  return headless;
}

int run_headless(const Options& options, Outputs& outputs, const StagesPlayed& stages) {
  const Settings settings = headless_settings(options);
  write_header(outputs, options, stages.digest, settings);
  HeadlessBackend backend{headless_options(options, settings)};
  const int status = play(backend, options, outputs, options.start_tick.value_or(0), settings);
  close_outputs(outputs, options);
  return status;
}

#ifdef KELPO_HAVE_SDL
// The window's side of the game: its title and notes, the stage F2 picks,
// and the furthest stage reached, kept for the next run.
struct PlayRecord {
  WindowPlay play;
  std::filesystem::path stage_file;
  std::string stages_digest;
  std::filesystem::path dir = progress_dir();
  bool keep = false;  // a replay is watched, not played: it reaches nothing

  void told(const NowPlaying& now) {
    play.now = now;
    ++play.told;
    if (now.scene != Scene::Stage || now.stage <= play.furthest) return;
    play.furthest = now.stage;
    std::string failure;
    if (keep && !write_progress(dir, stages_digest, play.furthest, stage_file.string(), &failure)) {
      say_error("progress not kept: " + printable(failure));
      keep = false;  // said once
    }
  }
};

// What the window starts with: the progress kept for this stage file, and
// the stages' names for F2's note.
void start_play_record(PlayRecord& record, const Options& options, const std::filesystem::path& stage_file,
                       const std::string& stages_digest) {
  record.stage_file = stage_file;
  record.stages_digest = stages_digest;
  record.keep = !options.replay && !stages_digest.empty();
  record.play.first_stage = options.first_stage;
  // A recording says where it starts once, at its top: F2 would start later games elsewhere.
  record.play.can_pick = !options.replay && !options.record;
  if (record.keep && record.dir.empty()) record.keep = false;  // no home: said with the settings
  if (record.keep) {
    std::string failure;
    const KeptProgress kept = start_progress(record.dir, stages_digest, stage_file.string(), &failure);
    if (!kept.note.empty()) say_error(kept.note);
    if (!failure.empty()) say_error("progress not kept: " + failure);
    record.play.furthest = kept.furthest;
    record.keep = kept.writable;
  }
  if (record.play.can_pick) {
    FileTable files;  // found as the game finds them
    files.root = *options.data;
    if (options.stages_file) add_host_file(files, stage_file_name, *options.stages_file);
    record.play.stage_names = read_stage_names(files);
  }
}


// The settings file: the one named, else the usual one.
SettingsFile window_settings(const Options& options) {
  ErrorStream warn;
  if (!options.config && settings_path().empty()) {
    say_error(std::string("no home folder (HOME is not set and the user database has none): settings") +
              (progress_dir().empty() ? " and progress" : "") + " not kept");
    return SettingsFile{{}, {}, default_settings(), false};
  }
  try {
    return load_settings(options.config.value_or(settings_path()), true, warn.out);
  } catch (const SettingsError& error) {
    // A settings file named on the command line must be one; the usual
    // one that is not gives way to the defaults, and is left alone.
    if (options.config) throw UsageError(error.what());
    say_error(printable(error.what()) + "; playing with the default settings");
    return SettingsFile{settings_path(), {}, default_settings(), false};
  }
}

// The window as the settings and the command line ask; on quitting, its
// size and fullscreen go into the settings file.
WindowOptions window_options(const Options& options, const Settings& settings, SettingsFile& settings_file) {
  WindowOptions window;
  window.fullscreen = options.fullscreen || settings.fullscreen;
  window.scale = options.scale != 0 ? options.scale : settings.scale;
  if (options.scale == 0) window.size = settings.window_size;
  window.scaling = settings.scaling;
  window.language = settings.language;
  window.keys = settings.keys;
  window.pad_buttons = settings.pad_buttons;
  window.screenshot_dir =
      settings.screenshots.empty() ? default_screenshot_dir() : expand_home(settings.screenshots);
  window.on_quit = [&settings_file](bool fullscreen, std::optional<WindowSize> resized) {
    ErrorStream warn;
    remember_window(settings_file, fullscreen, resized, warn.out);
  };
  return window;
}

// The replay's keys, and the run started as the recorded one did.
void start_replay(Options& options, Settings& settings, WindowOptions& window, const std::string& stages_digest) {
  const std::string text = load_script_text(*options.replay);
  window.replay = parse_script(std::string_view(text), *options.replay);
  const RecordingOrigin origin = recording_origin(text);
  put_out(stderr, replay_warning(origin, kelpo_version(),
                                 data_digest(*options.data, data_file_names(), options.stages_file), stages_digest));
  if (origin.first_stage && *origin.first_stage != options.first_stage) {
    if (options.first_stage != 1) {
      say_error("the recording starts at stage " + std::to_string(*origin.first_stage) + "; --stage " +
                std::to_string(options.first_stage) + " is not used");
    }
    options.first_stage = *origin.first_stage;
  }
  settings.keys_kept = origin.keys_kept;
}

int run_window(Options options, Outputs& outputs, const StagesPlayed& stages) {
  SettingsFile settings_file = window_settings(options);
  Settings settings = settings_file.settings;
  WindowOptions window = window_options(options, settings, settings_file);
  if (options.replay) start_replay(options, settings, window, stages.digest);
  write_header(outputs, options, stages.digest, settings);
  PlayRecord record;
  start_play_record(record, options, stages.file, stages.digest);
  window.play = &record.play;
  std::unique_ptr<Backend> backend;
  try {
    backend = make_window_backend(window);
  } catch (const NoDisplay& error) {
    say_error(printable(no_display_message(error.what())));
    return 2;
  } catch (const std::runtime_error& error) {
    return say_no_window(error.what());
  }
  GameHost host;
  host.now_playing = [&record](const NowPlaying& now) { record.told(now); };
  host.picked_stage = [&record] { return record.play.picked; };
  const int status = play(*backend, options, outputs, tick_of_day_now(), settings, std::move(host));
  backend.reset();  // the window's size and fullscreen go into the settings now
  close_outputs(outputs, options);
  return status;
}
#else
int run_window(const Options&, Outputs&, const StagesPlayed&) {
  throw UsageError("this build has no window: use --headless");
}
#endif

int run(Options options) {
  if (!options.headless) {
    if (const auto why = missing_display()) {
      say_error(printable(no_display_message(*why)));
      return 2;
    }
  }
  if (options.stages_file) check_stages_file(*options.stages_file);
  options.data = data_folder(options);
  if (!options.data) return 1;
  check_first_stage(options);
  Outputs outputs;
  open_outputs(outputs, options);
  const StagesPlayed stages = stages_played(options);
  return options.headless ? run_headless(options, outputs, stages) : run_window(options, outputs, stages);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  given_arguments.assign(argv + 1, argv + argc);
  try {
    const Options options = parse_options(args);
    if (options.help) {
      put_out(stdout, usage_text);
      return 0;
    }
    if (options.version) {
      put_out(stdout, "kelpo " + kelpo_version() + '\n');
      return 0;
    }
#ifdef KELPO_HANDS_WINDOWS
    // No SDL here, for a quick headless start: a window is its window
    // program's to open, which then does all that follows.
    if (!options.headless) return say_no_window(run_window_program(argv));
#endif
    return run(options);
  } catch (const UsageError& error) {
    say_error(printable(error.what()) + " (kelpo --help shows the usage)");
    return 2;
  } catch (const RefusedError& error) {
    say_error(error.what());
    return 2;
  } catch (const ScriptError& error) {
    say_error(printable(error.what()));
    return 2;
  } catch (const std::exception& error) {
    say_error(printable(error.what()));
    return 1;
  }
}
