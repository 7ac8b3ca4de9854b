/*
 * Builds an IPS or BPS patch of the open document against a clean ROM that the user picks. The
 * original-ROM field drives a delayed summary of the differences. The output name decides the
 * format, and choosing a format renames the output to match. cmdOKClick saves the document, then
 * CreateInTheBackground runs MakePatch on a worker thread while a nested event loop keeps the
 * dialog responsive. The flags busy_, cancel_ and closeWhenStopped_ carry Cancel, Escape and
 * window closing between the dialog and the worker.
 */
#include "dialogs/frm_Distribution.h"

#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"
#include "document/Document.h"
#include "settings/classes_configuration.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "patches/patch.h"
#include "diff/diff.h"
#include "diff/diff_report.h"
#include "diff/diff_sources.h"
#include "model/classes_romdata.h"

namespace {
// A creation shorter than this shows no progress bar: it would only flash.
constexpr int ProgressDelayMs = 250;
// Once the bar is shown, it is redrawn from the worker's progress at this interval.
constexpr int ProgressRefreshMs = 50;
}  // namespace

TfrmDistribution::TfrmDistribution(TDocument& document, TEditorConfig& settings, const QString& defaultFolder, QWidget* parent)
    : QDialog(parent), document_(document), defaultFolder_(defaultFolder) {
    setObjectName("frmDistribution");
    setWindowTitle("Hack Distribution");

    // Both paths start from the last values kept in the settings; the settings are only read here.
    txtOriginalROM = new QLineEdit(Q(settings.IPSOriginal()), this);
    txtOriginalROM->setObjectName("txtOriginalROM");
    txtOriginalROM->setMinimumWidth(300);
    cmdOriginal = new QPushButton("...", this);
    cmdOriginal->setObjectName("cmdOriginal");
    txtOutputPatch = new QLineEdit(Q(settings.IPSOutput()), this);
    txtOutputPatch->setObjectName("txtOutputPatch");
    txtOutputPatch->setToolTip("(If left unspecified, patch is dumped to the same directory and \nwith same name as ROM)");
    cmdOutput = new QPushButton("...", this);
    cmdOutput->setObjectName("cmdOutput");
    for (QPushButton* b : {cmdOriginal, cmdOutput}) b->setFixedWidth(b->fontMetrics().horizontalAdvance("...") + 16);
    cbPatchFormat = new QComboBox(this);
    cbPatchFormat->setObjectName("cbPatchFormat");
    cbPatchFormat->addItem("IPS");
    cbPatchFormat->addItem("BPS");
    cbPatchFormat->setCurrentIndex(0);
    cbPatchFormat->setToolTip("Follows the output patch's extension, .ips or .bps");
    txtSummary = new QPlainTextEdit(this);
    txtSummary->setObjectName("txtSummary");
    txtSummary->setReadOnly(true);
    txtSummary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The box is seven lines tall plus a margin; longer summaries scroll.
    txtSummary->setFixedHeight(txtSummary->fontMetrics().lineSpacing() * 7 + 12);
    // Wide enough for a level's line of counts to stand on one line.
    txtSummary->setMinimumWidth(txtSummary->fontMetrics().averageCharWidth() * 72);
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setSingleShot(true);
    // Each edit of the original path restarts this single-shot timer, so the comparison runs once,
    // 300 ms after typing stops, not on every keystroke.
    summaryTimer_->setInterval(300);
    connect(summaryTimer_, &QTimer::timeout, this, &TfrmDistribution::UpdateSummary);
    connect(txtOriginalROM, &QLineEdit::textChanged, summaryTimer_, qOverload<>(&QTimer::start));
    prgPatch = new QProgressBar(this);
    prgPatch->setObjectName("prgPatch");
    // The range is in thousandths, matching permille_, which is set from the worker's progress of
    // 0 to 1.
    prgPatch->setRange(0, 1000);
    prgPatch->setTextVisible(false);
    prgPatch->hide();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("cmdCancel");

    auto* grid = new QGridLayout(this);
    auto label = [&](const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };
    label("Original ROM:", txtOriginalROM, 0);
    grid->addWidget(txtOriginalROM, 0, 1);
    grid->addWidget(cmdOriginal, 0, 2);
    label("Output Patch:", txtOutputPatch, 1);
    grid->addWidget(txtOutputPatch, 1, 1);
    grid->addWidget(cmdOutput, 1, 2);
    label("Patch Format:", cbPatchFormat, 2);
    grid->addWidget(cbPatchFormat, 2, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* holds = new QLabel("The patch will hold:", this);
    holds->setBuddy(txtSummary);
    grid->addWidget(holds, 3, 0, Qt::AlignTop);
    grid->addWidget(txtSummary, 3, 1, 1, 2);
    grid->addWidget(prgPatch, 4, 0, 1, 3);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOriginal, &QPushButton::clicked, this, &TfrmDistribution::cmdOriginalClick);
    connect(cmdOutput, &QPushButton::clicked, this, &TfrmDistribution::cmdOutputClick);
    // The format follows the output name; choosing a format renames the output.
    connect(txtOutputPatch, &QLineEdit::textChanged, this, [this] { cbPatchFormat->setCurrentIndex(PatchFormat() == TPatchFormat::BPS ? 1 : 0); });
    // activated fires only on the user's choice, not on the setCurrentIndex calls driven by the
    // output name, so these two connections cannot feed each other in a loop.
    connect(cbPatchFormat, &QComboBox::activated, this, &TfrmDistribution::cbPatchFormatChange);
    cbPatchFormat->setCurrentIndex(PatchFormat() == TPatchFormat::BPS ? 1 : 0);
    connect(ok, &QPushButton::clicked, this, &TfrmDistribution::cmdOKClick);
    // Computes the summary once for the path taken from the settings, without waiting for the
    // timer.
    UpdateSummary();
    // Cancel stops a creation under way and leaves the dialog open; otherwise it closes the dialog.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (busy_)
            cancel_ = true;
        else
            QDialog::reject();
    });
}

void TfrmDistribution::UpdateSummary() {
    // Stopping the timer lets a direct call replace a pending delayed one.
    summaryTimer_->stop();
    const QString clean = txtOriginalROM->text();
    if (clean.isEmpty() || !QFileInfo(clean).isFile()) {
        txtSummary->setPlainText("Choose the original ROM to see what the patch will hold.");
        return;
    }
    // The edits as they are now, saved or not: OK saves them before it makes the patch.
    const TROMData& edited = document_.Model();
    try {
        // The clean file is read and opened as another version of the edited ROM. Any EditorError
        // from reading, opening or comparing ends up as text in the summary box.
        const auto original = OpenOtherVersion(edited, ReadRegularFile(Std(clean)));
        TDiffEngine engine(*original, edited);
        txtSummary->setPlainText(Q(DiffSummary(engine.Run())).trimmed());
    } catch (const EditorError& e) {
        txtSummary->setPlainText("The original ROM cannot be compared with this one: " + Q(e.what()));
    }
}

// File dialogs start in the folder of the current path when that folder exists, and otherwise in
// the default folder.
QString TfrmDistribution::StartFolderFor(const QString& text) const {
    if (!text.isEmpty()) {
        const QString folder = QFileInfo(text).absolutePath();
        if (QFileInfo(folder).isDir()) return folder;
    }
    return defaultFolder_;
}

QString TfrmDistribution::ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

QString TfrmDistribution::ChooseSaveFile(const QString& title, const QString& folder, const QString& filter, const QString& suffix) {
    QFileDialog dialog(this, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // A name typed without an extension takes the chosen filter's.
    for (const QString& f : filter.split(";;"))
        if (f.contains("*." + suffix)) dialog.selectNameFilter(f);
    // Switching filters updates the default suffix from the filter text: "BPS File (*.bps)" yields
    // "bps", taking what follows "*." and dropping the closing parenthesis.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f.mid(f.indexOf("*.") + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TfrmDistribution::cmdOriginalClick() {
    const QString name = ChooseOpenFile("Please select the original unmodified ROM", StartFolderFor(txtOriginalROM->text()),
                                        "iNES Image (*.nes);;All Files (*)");
    // The chosen file must exist. Its absolute path is stored and the cursor is moved to the end,
    // so the file name rather than the folder is in view.
    if (name.isEmpty() || !QFileInfo(name).isFile()) return;
    txtOriginalROM->setText(QFileInfo(name).absoluteFilePath());
    txtOriginalROM->setCursorPosition(static_cast<int>(txtOriginalROM->text().size()));
}

void TfrmDistribution::cmdOutputClick() {
    const QString name = ChooseSaveFile("Please enter the name of your patch", StartFolderFor(txtOutputPatch->text()),
                                        "BPS File (*.bps);;IPS File (*.ips)", PatchFormat() == TPatchFormat::BPS ? "bps" : "ips");
    if (name.isEmpty()) return;
    txtOutputPatch->setText(name);
    txtOutputPatch->setCursorPosition(static_cast<int>(txtOutputPatch->text().size()));
}

// The extension of the effective output path decides the format; an unrecognised or missing
// extension means IPS.
TPatchFormat TfrmDistribution::PatchFormat() const { return PatchFormatForName(Std(PatchPath())).value_or(TPatchFormat::IPS); }

void TfrmDistribution::cbPatchFormatChange() {
    const TPatchFormat format = cbPatchFormat->currentIndex() == 1 ? TPatchFormat::BPS : TPatchFormat::IPS;
    // Choosing the format the name already has changes nothing.
    if (format == PatchFormat()) return;
    QString name = PatchPath();
    // A recognised extension is treated as four characters and removed before the new one is
    // added. An unrecognised one is kept, so "hack.bin" gets the new extension appended after
    // ".bin". Setting the text then moves the combo box through textChanged.
    if (PatchFormatForName(Std(name))) name.chop(4);
    txtOutputPatch->setText(name + PatchExtension(format));
}

QString TfrmDistribution::PatchPath() const {
    // An empty output field falls back to the ROM's folder and base name with ".ips", so
    // /x/game.nes gives /x/game.ips.
    if (!txtOutputPatch->text().isEmpty()) return txtOutputPatch->text();
    const QFileInfo rom(Q(document_.Model().ROMFileName()));
    return rom.path() + "/" + rom.completeBaseName() + ".ips";
}

void TfrmDistribution::cmdOKClick() {
    TPrompter& prompt = TPrompter::Current();
    if (!QFileInfo(txtOriginalROM->text()).isFile()) {
        prompt.Message(this, "Please enter the original ROM filename to base the patch off.");
        return;
    }
    TROMData* rom = &document_.Model();
    // IPS or BPS, as the patch's name says.
    const QString patch = PatchPath();
    // The patch must never replace the ROM it describes, nor the clean ROM it is made against.
    auto same = [](const QString& a, const QString& b) {
        const QFileInfo fa(a), fb(b);
        if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
        return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
    };
    if (same(patch, Q(rom->ROMFileName())) || same(patch, txtOriginalROM->text())) {
        prompt.Message(this, "The patch would replace \"" + patch + "\". Please choose another name for the patch.");
        return;
    }
    // One saved state: the patch is made from the file on disk, so a ROM that could not be saved
    // yields no patch at all rather than one of an older state.
    if (!document_.Save()) {
        prompt.Message(this, Q(document_.SaveError()) + "\nNo patch was written.");
        return;
    }
    // The patch is built in memory and written only after the worker succeeds, so a cancel or
    // failure leaves whatever file is at the patch path untouched.
    std::vector<uint8_t> bytes;
    if (!CreateInTheBackground(PatchFormat(), Std(txtOriginalROM->text()), rom->ROMFileName(), bytes)) return;
    try {
        WriteFileAtomically(Std(patch), bytes);
    } catch (const EditorError& e) {
        prompt.Message(this, "The patch could not be written: " + Q(e.what()));
        return;
    }
    accept();
}

std::vector<uint8_t> TfrmDistribution::MakePatch(TPatchFormat format, const std::string& clean, const std::string& edited,
                                                 const TPatchProgress& progress) {
    return CreatePatchOfFiles(format, clean, edited, progress);
}

// Returns true, with patch filled, only when the worker finished without a cancel or an error. The
// thread's lambda captures locals and the output by reference; these stay valid because the
// function waits for the thread before it returns.
bool TfrmDistribution::CreateInTheBackground(TPatchFormat format, const std::string& clean, const std::string& edited,
                                             std::vector<uint8_t>& patch) {
    cancel_ = false;
    permille_ = 0;
    std::string failure;
    bool cancelled = false;
    QThread* worker = QThread::create([&] {
        try {
            // The progress callback runs on the worker. It stores done (0 to 1) as thousandths and
            // returns false once a cancel was requested. The catch below treats PatchCancelled as
            // a stop, not as a failure.
            patch = MakePatch(format, clean, edited, [this](double done) {
                permille_ = static_cast<int>(done * 1000);
                return !cancel_;
            });
        } catch (const PatchCancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // Everything but Cancel waits; the window goes on drawing itself and answering.
    busy_ = true;
    closeWhenStopped_ = false;
    // OK is found by its object name because the dialog keeps no member for it. Cancel stays
    // enabled so that it can stop the worker.
    const QList<QWidget*> inputs = {txtOriginalROM, cmdOriginal, txtOutputPatch, cmdOutput, cbPatchFormat, findChild<QPushButton*>("cmdOK")};
    for (QWidget* w : inputs) w->setEnabled(false);
    // The nested loop keeps the dialog painting and handling Cancel while the worker runs. It
    // quits when the thread's finished signal arrives.
    QEventLoop loop;
    QTimer refresh;
    connect(&refresh, &QTimer::timeout, this, [this] {
        prgPatch->setValue(permille_);
        prgPatch->show();
    });
    // The refresh timer only starts after ProgressDelayMs, so a quick creation ends before the bar
    // is ever shown.
    QTimer::singleShot(ProgressDelayMs, &refresh, [&refresh] { refresh.start(ProgressRefreshMs); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // wait makes sure the thread has fully stopped before it is deleted and before the captured
    // locals go out of scope.
    worker->wait();
    delete worker;
    refresh.stop();
    prgPatch->hide();
    prgPatch->setValue(0);
    for (QWidget* w : inputs) w->setEnabled(true);
    busy_ = false;
    // A close or Escape during the creation was deferred by reject. Now that the worker has
    // stopped, the dialog closes and no patch is written.
    if (closeWhenStopped_) {
        QDialog::reject();
        return false;
    }
    if (cancelled) return false;
    if (!failure.empty()) {
        TPrompter::Current().Message(this, "The patch could not be written: " + Q(failure));
        return false;
    }
    return true;
}

// During a creation, Escape and closing the window only ask the worker to stop. They also mark the
// dialog to close once CreateInTheBackground sees the worker done.
void TfrmDistribution::reject() {
    if (!busy_) return QDialog::reject();
    cancel_ = true;
    closeWhenStopped_ = true;
}
