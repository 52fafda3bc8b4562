/*
 * Turns the command line into an Arguments record, or ends the start with a message and an exit
 * code. One pass over the words fills the record, with a small helper fetching the word that
 * follows an option that needs one. Rules that involve two options are checked after the pass, so
 * the order of the words does not matter to them. Mistakes go to standard error, while the
 * requested help text goes to standard output.
 */
#include "app/arguments.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The raw string is printed exactly as laid out here, so its line breaks and columns are what the
// user sees, and a closing parenthesis directly followed by a double quote would end it early. The
// u8 prefix keeps the Japanese window title in UTF-8; from C++20 on such a literal is char8_t and
// no longer converts to const char*.
const char* const kUsage =
    u8R"(usage: ferrowind [--story] [--fullscreen] [--show PICTURE] [--stats] [--folders [--watch]] [--debug] [GAME_DIR]
       ferrowind --headless [--frames N] [--input FILE] [--capture DIR] [--audio-out FILE.wav] [--show PICTURE]
                 [--story] [--stats] [GAME_DIR]

GAME_DIR is the data folder (the current folder when left out).

--debug         for authors: open the debug window "Ferrowind デバッグ" with the script viewer at start (its
                menu has the other viewers and the startup settings; the viewer commands of the key map
                show and hide them too)
--fullscreen    start in full screen (the option file's screen mode is not changed)
--show PICTURE  for authors: show one picture of gra.arc as the game presents it (centred over black)
--stats         at the end, print the frame times of the last 32 frames
--story         for authors: start the story (main.txt) at once instead of the demo and the title
--folders       for authors: read scripts, pictures, sounds and lists from the files below GAME_DIR (found
                by name in any subfolder) instead of msg.arc, gra.arc, snd.arc and dat.arc; system.arc
                is still read (ferro-arc unpack gives the files of an archive)
--watch         with --folders: a script or picture saved while the game runs is taken in at once; a
                changed script sends the story back to the start of the page on screen, a changed picture
                is shown again by every image object showing it; each says one line on standard error

--headless      run without a window, sound device or real time: the frame clock moves by exactly one
                frame period per frame, so every run of the same input is the same
--frames N      stop after N frames (default: when the input script has run out)
--input FILE    input script, one step a line:
                  wait N                          let N frames pass
                  move X Y                        move the pointer (client pixels)
                  click X Y [left|right|middle]   move there, press, release once the press is handled
                  down X Y [button], up X Y [button]
                  key NAME [down|up]              key names: Return, space, Escape, F1, S, Left ...;
                                                  gamepad buttons: PAD_A, PAD_B, PAD_START ...
                  wheel +1|-1                     one notch away from / toward the player
                  shot FILE.png                   write the picture the player would see
                  answer yes|no|ok|cancel         the answer of the next message box
                  quit                            the close box
                  expect X Y W H #RRGGBB T        the mean colour of that rectangle of the picture is
                                                  within T of #RRGGBB on each channel
                  expect-shot FILE.png            the picture equals FILE.png (beside the script)
                  debug PANEL [on|off]            show, hide or toggle a panel of the debug window
                                                  (script, variables, surface, sound, task, settings);
                                                  the window opens with its first panel
                  shot-debug FILE.png             write the picture of the debug window
                  debug-click X Y                 a left click at (X, Y) of the debug window
                  copy FROM TO                    write FROM (beside the script) over TO (in the game
                                                  folder), as an author saving a file (see --watch)
                Lines starting with # are comments. An unknown line is an error with its number.
                A failed expect says what it saw, keeps the picture and ends the run with exit 1.
--capture DIR   folder for the pictures of "shot", "shot-debug" and of failed expects (default: the current folder)
--audio-out FILE.wav
                the sound of the run as the device would receive it (44100 Hz, 16-bit stereo), one
                frame period (1470 samples) per frame

Every message box is also printed to standard error as "[messagebox] CAPTION: TEXT"; in headless mode
it takes the answer given by "answer", else its default button.
)";

}  // namespace

// Stops at the first mistake, so on false the record may be partly filled. On true *exit_code is
// left untouched and means nothing. A repeated option with a value keeps the last one.
bool ParseArguments(int argc, char** argv, Arguments* args, int* exit_code) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures by reference: it moves the loop's own index and names the option from a, which
    // still holds the option's text. The next word is taken as it stands, even if it starts with a
    // dash, so "--show --stats" asks for a picture called "--stats".
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ferrowind: %s needs %s\n", a.c_str(), what);
        return nullptr;
      }
      // Stepping i here keeps the loop from reading the value again as an option or as GAME_DIR.
      return argv[++i];
    };
    // Help wins over whatever follows it, but a mistake in an earlier word has already ended the
    // parse with 2.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      *exit_code = 0;
      return false;
    } else if (a == "--headless") {
      args->headless = true;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      char* end = nullptr;
      // The null test must come first, since strtoll may not be given a null pointer. The comma
      // then stores the number before end is looked at: "12x" stores 12, leaves end at the x and
      // is refused. Negative counts are refused because -1 in the record means that no limit was
      // given.
      if (!v || (args->frames = std::strtoll(v, &end, 10), *end != '\0') || args->frames < 0) {
        std::fprintf(stderr, "ferrowind: --frames needs a number of frames\n");
        *exit_code = 2;
        return false;
      }
    } else if (a == "--stats") {
      args->stats = true;
    } else if (a == "--story") {
      args->story = true;
    } else if (a == "--fullscreen") {
      args->fullscreen = true;
    } else if (a == "--debug") {
      args->debug = true;
    } else if (a == "--folders") {
      args->folders = true;
    } else if (a == "--watch") {
      args->watch = true;
    } else if (a == "--show") {
      const char* v = value("a picture name");
      if (!v) {
        *exit_code = 2;
        return false;
      }
      args->show = v;
    } else if (a == "--audio-out") {
      const char* v = value("a file");
      if (!v) {
        *exit_code = 2;
        return false;
      }
      args->audio_out = v;
    } else if (a == "--input" || a == "--capture") {
      // Both options take one word, so they share a branch; a picks the wording here and the
      // member to fill below.
      const char* v = value(a == "--input" ? "a file" : "a folder");
      if (!v) {
        *exit_code = 2;
        return false;
      }
      (a == "--input" ? args->input : args->capture) = v;
    } else if (!a.empty() && a[0] == '-') {
      // This test has to stay after every known option, because anything starting with a dash that
      // gets this far is refused, a lone "-" included.
      std::fprintf(stderr, "ferrowind: unknown option %s (see --help)\n", a.c_str());
      *exit_code = 2;
      return false;
    } else if (args->game_dir.empty()) {
      // Once filled, game_dir also marks the folder as given, which sends a second bare word to
      // the error below.
      args->game_dir = a;
    } else {
      std::fprintf(stderr, "ferrowind: only one GAME_DIR may be given\n");
      *exit_code = 2;
      return false;
    }
  }
  // Checked only now so that --headless may stand after the options that need it. The defaults
  // serve as "not given" marks: frames starts at -1, so even "--frames 0" counts as given and
  // needs --headless.
  if (!args->headless &&
      (args->frames >= 0 || !args->input.empty() || !args->capture.empty() || !args->audio_out.empty())) {
    std::fprintf(stderr, "ferrowind: --frames, --input, --capture and --audio-out need --headless\n");
    *exit_code = 2;
    return false;
  }
  if (args->watch && !args->folders) {
    std::fprintf(stderr, "ferrowind: --watch watches the files of folder mode: add --folders\n");
    *exit_code = 2;
    return false;
  }
  return true;
}
