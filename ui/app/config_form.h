// TConfigForm: the emulator's options. The hardware check boxes hold the
// machine's settings (the main window's GetOptions and SetOptions move them),
// and ChkSpeed with SpeedBar is the speed control that the debugger reads on
// every tick. The main window shows it modally, above itself; BtnOK closes
// it with OK. While the boxes ticked differ from what the settings file holds
// and a save could not keep them, a note above the OK button says so (the
// window grows to hold it).
#pragma once

#include "ui_config_form.h"

#include <QDialog>

class QShowEvent;

class TConfigForm : public QDialog, public Ui::TConfigForm {
    Q_OBJECT

  public:
    explicit TConfigForm(QWidget* parent = nullptr);
    ~TConfigForm() override;

    // SpeedBar is enabled exactly when ChkSpeed is not ticked.
    void ChkSpeedClick();
    // The note for the hardware boxes as ticked now (the main window's
    // OptionsNotKept): at each change of a box and at each show.
    void RefreshNote();
    // Shows the text in the note, or hides the note when it is empty.
    void ShowNote(const QString& text);

  protected:
    // The first show places the window to the right of the main window, or
    // where else it leaves the emulated screen in view.
    void showEvent(QShowEvent* event) override;

  private:
    // The window's height and the OK button's top without the note.
    int PlainHeight = 0;
    int PlainOkTop = 0;
};

// Set when the program creates its windows.
extern TConfigForm* ConfigForm;
