// The progress bar's window procedure and its drawing on standard error.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/CommCtrl.h"
#include "platform/ProgressLine.h"

namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockMilliseconds = 1000;

// Per-window state, made at WM_CREATE, kept in GWLP_USERDATA and deleted at WM_NCDESTROY. The
// range starts as 0..100 with a step of 10, and whether standard error is a terminal is decided
// once, at creation.
struct ProgressState {
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool terminal = isatty(STDERR_FILENO) != 0;
  bool barShown = false;
  // The position of the last plain line: a plain line is printed only when the position differs
  // from it and lies above low.
  int lastPlainPosition = 0;
  // The item the current step works on: the window text when the last step
  // was taken. A plain line names the item its step finished.
  std::u16string stepLabel;
  bool stepLabelTaken = false;
};

ProgressState* StateOf(HWND window) {
  return reinterpret_cast<ProgressState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  // Falls back to 80 columns when standard error reports no width, for example when it is not a
  // terminal.
  return 80;
}

std::u16string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  // Trimmed to the characters actually copied; the extra character holds the terminator.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

ProgressView ViewOf(const ProgressState& state, const std::u16string& label) {
  ProgressView view;
  view.low = state.low;
  view.high = state.high;
  view.position = state.position;
  view.label = label;
  view.elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::steady_clock::now() - state.started)
                            .count();
  return view;
}

void Draw(HWND window, ProgressState& state) {
  if (state.terminal) {
    const std::string line = FormatProgressBarLine(ViewOf(state, TextOf(window)), TerminalColumns());
    // \r returns to the start of the line, and \033[K clears whatever a longer earlier line left
    // behind.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    state.barShown = true;
  } else if (state.position != state.lastPlainPosition && state.position > state.low) {
    std::fprintf(stderr, "%s\n", FormatProgressPlainLine(ViewOf(state, state.stepLabel)).c_str());
    state.lastPlainPosition = state.position;
    // The text now shown becomes the label of the next plain line.
    state.stepLabel = TextOf(window);
    state.stepLabelTaken = true;
  }
  std::fflush(stderr);
}

// Moves to a new position within the range; the previous one is the answer.
LRESULT MoveTo(HWND window, ProgressState& state, int position) {
  const int previous = state.position;
  // Clamped into the range; with high below low it stays at low. For example, range 0..100 and
  // position 130 give 100.
  state.position = std::clamp(position, state.low, std::max(state.low, state.high));
  Draw(window, state);
  return previous;
}

LRESULT SetRange(HWND window, ProgressState& state, int low, int high) {
  // The previous bounds packed as two 16-bit words, so 0..100 gives 0x00640000; bounds outside
  // 0..65535 do not survive.
  const LRESULT previous = MAKELPARAM(static_cast<WORD>(state.low), static_cast<WORD>(state.high));
  state.low = low;
  state.high = high;
  // Any position above the new low prints a plain line again. The move below re-clamps the current
  // position into the new range.
  state.lastPlainPosition = low;
  MoveTo(window, state, state.position);
  return previous;
}

}  // namespace

LRESULT ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressState* state = StateOf(window);
  if (message == WM_CREATE) {
    state = new ProgressState();
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    // The elapsed time moves on also while an item takes long.
    if (state->terminal) SetTimer(window, kClockTimer, kClockMilliseconds, nullptr);
    return 0;
  }
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case PBM_SETRANGE:
      // Bounds come from the two 16-bit halves of lParam, so only 0..65535; PBM_SETRANGE32 takes
      // full ints.
      return SetRange(window, *state, LOWORD(static_cast<WPARAM>(lParam)),
                      HIWORD(static_cast<WPARAM>(lParam)));
    case PBM_SETRANGE32:
      return SetRange(window, *state, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: {
      auto* range = reinterpret_cast<PBRANGE*>(lParam);
      if (range != nullptr) *range = PBRANGE{state->low, state->high};
      // A nonzero wParam asks for the low bound, zero for the high one.
      return wParam != 0 ? state->low : state->high;
    }
    case PBM_SETPOS:
      return MoveTo(window, *state, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return MoveTo(window, *state, state->position + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      const int previous = state->step;
      state->step = static_cast<int>(wParam);
      return previous;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int next = state->position + state->step;
      // For example, with range 0..100, position 95 and step 10, 105 becomes 5.
      if (next > state->high) next = state->low + (next - state->high);
      return MoveTo(window, *state, next);
    }
    case PBM_GETPOS:
      return state->position;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      // Only the first text set before any plain line is taken here; from then on Draw takes each
      // label after printing.
      if (!state->stepLabelTaken) {
        state->stepLabel = TextOf(window);
        state->stepLabelTaken = true;
      }
      // Text alone never starts the bar on a terminal: the bar is redrawn only once a move has
      // shown it.
      if (state->terminal && state->barShown) Draw(window, *state);
      return result;
    }
    case WM_TIMER:
      if (wParam == kClockTimer && state->barShown) Draw(window, *state);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kClockTimer);
      // Ends the bar's line so later output starts on a fresh one.
      if (state->barShown) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
      }
      return 0;
    case WM_NCDESTROY:
      // Cleared before the delete, so any later message finds no state and goes to DefWindowProcW.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete state;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
