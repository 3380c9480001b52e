// CProgressCtrl with MFC's call shapes: a CWnd whose calls are the PBM_ messages.
#pragma once

#include "platform/AfxWin.h"
#include "platform/CommCtrl.h"

// Each call is one SendMessage to the attached window, so m_hWnd must already be set, by
// DDX_Control or Attach. Each result is whatever the progress procedure returns.
class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper) {
    // Both bounds are packed into lParam. A negative short becomes its two's-complement WORD, so
    // -1 is sent as 0xFFFF.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
  }
  void SetRange32(int lower, int upper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
  }
  void GetRange(int& lower, int& upper) {
    PBRANGE range{0, 0};
    // With FALSE the maximum is the return value, but both bounds also come back through the
    // PBRANGE, so the return is not used.
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
  }
  int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
  int OffsetPos(int amount) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(amount))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
