// TDebugForm: the Z80 debugger, and the emulation's clock. Its CPUTimer ticks
// every 10 ms while the emulation runs; each tick runs the machine through
// DoCPU for the wall time since the last, as its Pace rules (a late tick makes
// up the slices it missed). BtnRun is the program's one run/stop switch: pressing
// Run means calling BtnRunClick, which acts whether or not the button is
// enabled. The window shows the registers and flags, eight rows of memory and a
// 50-line disassembly from PC, and offers single step, step over and reset.
//
// The debugger's two counters that the machine's tick updates after every
// instruction, StepOverAddress and ExecutedTStates, are fields of the machine's
// host interface (TMachineServices in machine/machine_services.h).
#pragma once

#include "ui/timer/emulation_pace.h"
#include "ui/timer/pace_log.h"
#include "ui/timer/threaded_timer.h"
#include "ui_debug_form.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QShowEvent;

class TDebugForm : public QWidget, public Ui::TDebugForm {
    Q_OBJECT

  public:
    explicit TDebugForm(QWidget* parent = nullptr);
    ~TDebugForm() override;

    // CPUTimer's tick: the machine runs the budget the speed control and the
    // pace give (pieces of a slice at most), the sound's queue is kept, then RefreshView.
    void DoCPU();
    // Before a file dialog opens (its making holds the window thread up a
    // while): a running machine under automatic speed control runs the pace's
    // RunAheadTime at once, so that the sound's queue rides the wait; the
    // ticks after run that much less.
    void RunAhead();
    // Toggles between running and stopped.
    void BtnRunClick();
    // Executes one instruction and refreshes.
    void BtnStepClick();
    // Arms StepOverAddress at the next instruction and starts the run.
    void BtnStepOverClick();
    // Resets the machine and refreshes.
    void BtnResetClick();
    // Each time the window is shown: memory grid column widths, full refresh.
    void PrepareGrids();
    // MemoryScroll moved.
    void ScrollChange();
    // Registers, flags, and the memory grid and listing when they are out of date.
    void RefreshView();
    // RefreshView with the memory grid drawn anew whatever the scroll position:
    // the bytes may have changed since it was drawn. The machine stopped,
    // stepped, reset or loaded with a program shows the memory as it is now;
    // while it runs, ticks redraw the grid only on a scroll.
    void RefreshMemory();

    // The emulation clock: interval 10 ms, disabled until Run; ticks run DoCPU.
    TThreadedTimer CPUTimer;
    // How much machine time a tick runs and how much sound is queued.
    TEmulationPace Pace;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Whether the options window's automatic speed control is on (it is when
    // there is no options window).
    bool AutomaticSpeed() const;
    // Runs `budget` T-states in pieces of a slice at most, until the budget
    // is spent or the run stops.
    void RunBudget(std::int64_t budget);
    // Runs the processor for the T-states it was given, and tells the main
    // window's key handler how far the machine ran. Returns what Execute returned.
    int RunProcessor();
    // After a slice or a step: the I/O monitor's speaker counters and its log.
    void ReportSlice();
    void FillMemoryGrid(int firstAddress);
    void FillListing(int pc);

    // The check boxes of bits 7 to 0 of F and of F'.
    std::array<QCheckBox*, 8> PrimaryFlags{}, AlternateFlags{};
    // Counts the presses of Run and Stop: a slice that sees it change was
    // stopped from inside, and its tick runs no further piece.
    std::uint64_t RunCount = 0;
    // The pace's figures once a second, where QJ47R_PACE_LOG names a file.
    TPaceLog PaceLog;
};

// Set when the program creates its windows.
extern TDebugForm* DebugForm;

// T-states granted to the current slice.
extern std::int32_t SliceBudget;
// T-states per tick that automatic speed control aims at: a tick of 10 ms of
// wall time (a later tick runs more, see TEmulationPace).
inline constexpr std::int32_t TargetTStates = TEmulationPace::SliceTStates;
// Lines of the disassembly listing.
inline constexpr int ListingLines = 50;
// MemoryScroll position for which the memory grid was last drawn; -1 forces a redraw.
extern std::int32_t LastGridRow;
// PC for which the disassembly listing was last built; -1 = none.
extern std::int32_t LastListedPC;
