#include "ui/app/config_form.h"

#include "platform_qt/guarded.h"
#include "ui/app/form_style.h"
#include "ui/app/main_form.h"

#include <QPushButton>
#include <QStyle>
#include <algorithm>

TConfigForm* ConfigForm = nullptr;

TConfigForm::TConfigForm(QWidget* parent) : QDialog(parent) {
    ConfigForm = this;
    setupUi(this);
    setFixedSize(size());
    setFont(form_style::FormFont());

    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Ticked by the user or by the program alike, as the check box's click event is.
    connect(ChkSpeed, &QCheckBox::toggled, this, platform_qt::Guarded(this, &TConfigForm::ChkSpeedClick));
    for (QCheckBox* box : {RamExp, ChkGrp1Present, ChkGrp2Present, ChkScanDouble})
        connect(box, &QCheckBox::toggled, this, platform_qt::Guarded(this, &TConfigForm::RefreshNote));
    PlainHeight = height();
    PlainOkTop = BtnOK->y();
    const int iconSize = NoteIcon->width();
    NoteIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    NoteIcon->hide();
    NoteText->hide();
    form_style::KeepAbove(this, MainForm);
}

TConfigForm::~TConfigForm() = default;

void TConfigForm::showEvent(QShowEvent* event) {
    // The file may have changed since the last show: the note is looked at
    // anew, before the window is placed at the size it gives.
    platform_qt::RunGuarded(this, [this] { RefreshNote(); });
    if (MainForm)
        form_style::PlaceBeside(this, MainForm, MainForm->ToolWindowKeepClear(), form_style::TSide::Right);
    QDialog::showEvent(event);
}

void TConfigForm::ChkSpeedClick() { SpeedBar->setEnabled(!ChkSpeed->isChecked()); }

void TConfigForm::RefreshNote() { ShowNote(MainForm ? MainForm->OptionsNotKept() : QString()); }

void TConfigForm::ShowNote(const QString& text) {
    NoteText->setText(text);
    NoteIcon->setVisible(!text.isEmpty());
    NoteText->setVisible(!text.isEmpty());
    // The note lies between the speed group and the OK button, which moves
    // down below it.
    constexpr int Gap = 8;
    int grown = 0;
    if (!text.isEmpty()) {
        const int height = std::max(NoteIcon->height(), NoteText->heightForWidth(NoteText->width()));
        NoteText->resize(NoteText->width(), height);
        grown = NoteText->y() + height + Gap - PlainOkTop;
    }
    BtnOK->move(BtnOK->x(), PlainOkTop + grown);
    setFixedSize(width(), PlainHeight + grown);
}
