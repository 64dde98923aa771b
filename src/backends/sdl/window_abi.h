/* The window module's interface to the program that loads it, in plain C.
 * Nothing of either side's language runtime crosses it: no C++ type, no
 * exception, no memory that the other side frees. Each side catches
 * everything at its edge and hands back a status; each links its own runtime.
 *
 * The program calls the module through a kelpo_window_module table, and the
 * module calls the program back through a kelpo_window_host table, during
 * the program's calls only. The module keeps nothing it is given past the
 * call that gives it: make copies the options and the host's table (whose
 * context must live until destroy). */
#ifndef KELPO_WINDOW_ABI_H
#define KELPO_WINDOW_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a struct or call below changes its meaning or its layout. */
#define KELPO_WINDOW_ABI_VERSION 2u

/* The module's file, found beside the program or where it is installed, and
 * its one exported symbol. */
#define KELPO_WINDOW_MODULE_FILE "kelpo-window.so"
#define KELPO_WINDOW_ENTRY_SYMBOL "kelpo_window_entry"

/* Bytes and their count; not NUL-terminated unless said. */
typedef struct kelpo_window_text {
  const char* data;
  size_t length;
} kelpo_window_text;

/* What every call returns, in both directions. */
enum {
  KELPO_WINDOW_OK = 0,
  KELPO_WINDOW_END = 1,         /* the program ends now, with exit_status (the window was closed) */
  KELPO_WINDOW_NO_DISPLAY = 2,  /* no usable video display (make only) */
  KELPO_WINDOW_FAILED = 3,      /* the call failed: message says why */
  KELPO_WINDOW_HOST_FAILED = 4  /* a host callback failed: its message and error_code, passed back */
};

typedef struct kelpo_window_status {
  int32_t code;         /* KELPO_WINDOW_* */
  int32_t exit_status;  /* KELPO_WINDOW_END: the program's exit status */
  int32_t error_code;   /* the failure's own code when it had one (the host's), else 0 */
  /* Why, for every code but OK and END. Owned by the side that returned the
   * status; valid until that side is called again. */
  kelpo_window_text message;
} kelpo_window_status;

/* A key of the emulated keyboard: a character, or 0 and a scan code. */
typedef struct kelpo_window_key {
  uint8_t ascii;
  uint8_t scan;
} kelpo_window_key;

/* A host key or gamepad button, by the name the settings file gives it. */
typedef struct kelpo_window_key_name {
  kelpo_window_text name;
  kelpo_window_key key;
} kelpo_window_key_name;

enum {
  KELPO_WINDOW_REPLAY_KEY = 0,   /* pressed and released */
  KELPO_WINDOW_REPLAY_DOWN = 1,
  KELPO_WINDOW_REPLAY_UP = 2,
  KELPO_WINDOW_REPLAY_SHOT = 3,  /* a test's picture: nothing for the window to do, but it is a line to wait for */
  KELPO_WINDOW_REPLAY_QUIT = 4   /* as closing the window */
};

/* One line of a recording, in file order. */
typedef struct kelpo_window_replay_event {
  int32_t kind;     /* KELPO_WINDOW_REPLAY_* */
  int32_t at_read;  /* 1: during the read-th keyboard read; 0: at tick */
  uint64_t read;
  double tick;      /* clock ticks since the start */
  kelpo_window_key key;
} kelpo_window_replay_event;

enum {
  KELPO_WINDOW_LANGUAGE_FRENCH = 0,  /* the window's notes */
  KELPO_WINDOW_LANGUAGE_ENGLISH = 1
};

enum {
  KELPO_WINDOW_SCALING_SHARP = 0,  /* whole multiples of 320x240, black borders round them */
  KELPO_WINDOW_SCALING_SMOOTH = 1  /* as large as the window allows */
};

/* How the window opens and what it plays; copied by make. */
typedef struct kelpo_window_options {
  int32_t fullscreen;
  int32_t scale;                  /* the window's size as a multiple of 320x240; 0 picks one that fits */
  int32_t has_size;               /* scale 0: open at width x height, the size remembered */
  int32_t width;
  int32_t height;
  int32_t scaling;                /* KELPO_WINDOW_SCALING_* */
  const kelpo_window_key_name* keys;  /* host key names to PC keys; others type what they show */
  size_t key_count;
  const kelpo_window_key_name* pad_buttons;  /* none: the d-pad, A/Start, B/Back */
  size_t pad_button_count;
  const kelpo_window_replay_event* replay;  /* a recording to play instead of the player's keys */
  size_t replay_count;
  int32_t follows_play;           /* the title, the notes and F2 follow the host's play callback */
  int32_t language;               /* KELPO_WINDOW_LANGUAGE_* */
} kelpo_window_options;

/* The emulated screen as the monitor shows it. */
typedef struct kelpo_window_screen {
  int32_t graphics;          /* 1: the 320x200 screen; 0: the 80x25 text screen, 720x400 */
  int32_t width;
  int32_t height;
  const uint8_t* pixels;     /* width x height DAC entries, row by row */
  const uint32_t* colours;   /* the 256 DAC entries as shown, 0xRRGGBB */
} kelpo_window_screen;

enum {
  KELPO_WINDOW_SCENE_NONE = 0,  /* nothing said yet */
  KELPO_WINDOW_SCENE_INTRO = 1,
  KELPO_WINDOW_SCENE_MENU = 2,
  KELPO_WINDOW_SCENE_STAGE = 3,
  KELPO_WINDOW_SCENE_DEFEAT = 4,
  KELPO_WINDOW_SCENE_VICTORY = 5,
  KELPO_WINDOW_SCENE_PICTURE = 6
};

/* What the game shows and where the player wants the next game to start. */
typedef struct kelpo_window_play {
  int32_t scene;                        /* KELPO_WINDOW_SCENE_* */
  int32_t stage;                        /* stage and defeat: the stage of this game */
  kelpo_window_text name;               /* its name, in code page 437 */
  uint64_t told;                        /* how often the game has spoken */
  const kelpo_window_text* stage_names; /* the stage file's, stage 1 first */
  size_t stage_count;
  int32_t furthest;                     /* the furthest stage reached */
  int32_t first_stage;                  /* where a game starts unless F2 says otherwise */
  int32_t picked;                       /* the stage F2 picked, 0: none */
  int32_t can_pick;                     /* F2 is offered */
} kelpo_window_play;

enum {
  KELPO_WINDOW_PRESS = 0,    /* the key goes down */
  KELPO_WINDOW_RELEASE = 1,  /* and up */
  KELPO_WINDOW_TYPE = 2      /* down and up at once */
};

/* The program's side, called back by the module during its calls only. Each
 * callback catches everything and returns a status; whatever it fills in is
 * valid until the program is called back again or the module's call returns. */
typedef struct kelpo_window_host {
  void* context;  /* handed to every callback */
  /* The screen to show now. */
  kelpo_window_status (*screen)(void* context, kelpo_window_screen* out);
  /* A key entering the emulated keyboard, at the module's present time (action: KELPO_WINDOW_PRESS ...). */
  kelpo_window_status (*key)(void* context, int32_t action, kelpo_window_key key);
  /* The window is closing the program: a recording ends at the read under way. */
  kelpo_window_status (*record_quit)(void* context);
  /* What the game shows now (follows_play only). */
  kelpo_window_status (*play)(void* context, kelpo_window_play* out);
  /* F2 picked where the next game starts. */
  kelpo_window_status (*pick)(void* context, int32_t stage);
  /* F12: the screen saved as the window shows it; out is the file's full path. */
  kelpo_window_status (*save_screenshot)(void* context, kelpo_window_text* out);
} kelpo_window_host;

enum {
  KELPO_WINDOW_IDLE_KEYBOARD = 0,  /* a loop of empty keyboard reads, or a blocking read, resting */
  KELPO_WINDOW_IDLE_TICK = 1,      /* waiting for the tick counter */
  KELPO_WINDOW_IDLE_FRAME = 2      /* waiting for the next VGA frame */
};

/* How the window was left, for the settings. */
typedef struct kelpo_window_end {
  int32_t fullscreen;
  int32_t resized;  /* the player gave the window another size: width x height */
  int32_t width;
  int32_t height;
} kelpo_window_end;

typedef struct kelpo_window kelpo_window;  /* the module's own */

typedef struct kelpo_window_module {
  uint32_t abi_version;  /* KELPO_WINDOW_ABI_VERSION */
  /* Opens the window; out is null when it fails. */
  kelpo_window_status (*make)(const kelpo_window_options* options, const kelpo_window_host* host,
                              kelpo_window** out);
  /* Time since the window opened, in nanoseconds. */
  kelpo_window_status (*now_ns)(kelpo_window* window, int64_t* out);
  /* Due host input into the keyboard; a frame when one is due. */
  kelpo_window_status (*pump)(kelpo_window* window);
  /* Rests until deadline_ns or a host event, then pumps. keyboard_reads and
   * in_blocking_read are the emulated keyboard's, for a replay's next key. */
  kelpo_window_status (*idle_until)(kelpo_window* window, int64_t deadline_ns, int32_t reason,
                                    uint64_t keyboard_reads, int32_t in_blocking_read);
  /* The start of the n-th keyboard read (from 1). */
  kelpo_window_status (*keyboard_read)(kelpo_window* window, uint64_t n);
  /* An error report is on the screen: waits for a key or the window's closing. */
  kelpo_window_status (*error_pause)(kelpo_window* window);
  /* Closes the window (null: nothing) and says how it was left (out may be null). */
  kelpo_window_status (*destroy)(kelpo_window* window, kelpo_window_end* out);
} kelpo_window_module;

/* The module's one exported symbol: its table for that version of this
 * interface, or null when it does not speak it. */
const kelpo_window_module* kelpo_window_entry(uint32_t abi_version);
typedef const kelpo_window_module* kelpo_window_entry_function(uint32_t abi_version);

#ifdef __cplusplus
}
#endif

#endif /* KELPO_WINDOW_ABI_H */
