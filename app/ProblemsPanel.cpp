/*
 * Shows the problems found in the ROM in a dock at the bottom of the window and moves the view to
 * one when it is activated. The part creates the panel only when first needed. It marks its
 * findings stale whenever the document changes, and recomputes them either when the panel is shown
 * or after a single-shot settle timer that each change restarts. When a new document opens, a
 * deferred check shows the panel if the setting asks for it. It also shows the panel the first
 * time a ROM with faults is opened, and records that in the settings. Activating a line goes to
 * the finding's level, stage and screen and highlights its block or enemy.
 */
#include "app/ProblemsPanel.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QStyle>
#include <QTreeWidget>

#include "model/block_area.h"
#include "model/problems.h"
#include "widgets/UiCommon.h"

// Level and stage are shown from 1 and the screen from 0. Example: level 0, stage 2, screen 3
// reads "Level 1, stage 3, screen 3". A negative stage or screen is left out.
QString FindingPlace(const TFinding& f) {
    if (f.Level < 0) return "Whole ROM";
    QString place = QString("Level %1").arg(f.Level + 1);
    if (f.Stage >= 0) place += QString(", stage %1").arg(f.Stage + 1);
    if (f.Screen >= 0) place += QString(", screen %1").arg(f.Screen);
    return place;
}

// ---------------------------------------------------------------- the panel

TProblemsPanel::TProblemsPanel(QWidget* parent) : QDockWidget("Problems", parent) {
    setObjectName("dckProblems");
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    lstProblems = new QTreeWidget(this);
    lstProblems->setObjectName("lstProblems");
    lstProblems->setRootIsDecorated(false);
    lstProblems->setUniformRowHeights(true);
    lstProblems->setHeaderLabels({"Where", "What"});
    lstProblems->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstProblems->header()->setStretchLastSection(true);
    lstProblems->setToolTip("Double-click a line, or press Enter on it, to go there");
    setWidget(lstProblems);
    auto go = [this](QTreeWidgetItem* item) {
        // Each item stores its index into findings_ under UserRole. The index is bounds-checked
        // before the finding is emitted.
        const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
        if (i >= 0 && i < static_cast<int>(findings_.size())) emit goTo(findings_[static_cast<size_t>(i)]);
    };
    // itemActivated covers both a double-click and Enter on a line.
    connect(lstProblems, &QTreeWidget::itemActivated, this, [go](QTreeWidgetItem* item, int) { go(item); });
}

void TProblemsPanel::Show(const std::vector<TFinding>& findings) {
    // The line the user was on stays chosen when the list comes back the same length.
    const int row = lstProblems->currentIndex().row();
    findings_ = findings;
    // Repainting is held off while the list is rebuilt and filled in one call.
    lstProblems->setUpdatesEnabled(false);
    lstProblems->clear();
    const QIcon fault = style()->standardIcon(QStyle::SP_MessageBoxWarning), note = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    QList<QTreeWidgetItem*> items;
    for (size_t i = 0; i < findings_.size(); ++i) {
        const TFinding& f = findings_[i];
        auto* item = new QTreeWidgetItem({FindingPlace(f), Q(f.Text)});
        item->setIcon(0, f.Kind == TFindingKind::Fault ? fault : note);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(1, Q(FormatFinding(f)));
        items << item;
    }
    lstProblems->addTopLevelItems(items);
    if (row >= 0 && row < lstProblems->topLevelItemCount()) lstProblems->setCurrentItem(lstProblems->topLevelItem(row));
    lstProblems->setUpdatesEnabled(true);
    // Every finding that is not a fault counts as a note, so the title reads, for example,
    // "Problems: 1 fault, 3 notes".
    const int faults = FaultCount(findings_), notes = static_cast<int>(findings_.size()) - faults;
    setWindowTitle(QString("Problems: %1 %2, %3 %4").arg(faults).arg(faults == 1 ? "fault" : "faults").arg(notes).arg(notes == 1 ? "note" : "notes"));
}

// ---------------------------------------------------------------- the part

TProblemsPart::TProblemsPart(TEditorContext& context, TViewPart& view) : c_(context), view_(view) {
    // A single-shot timer that each change restarts, so a burst of edits leads to a single Update
    // once they pause for SettleMs.
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, &TProblemsPart::Update);
}

void TProblemsPart::ConnectCommands() {
    connect(c_.Act.actProblems, &QAction::toggled, this, [this](bool on) {
        // The setting is written only when it differs.
        if (c_.Settings->ProblemsPanel() != on) c_.Settings->SetProblemsPanel(on);
        SetVisible(on);
    });
}

TProblemsPanel* TProblemsPart::EnsurePanel() {
    if (panel_) return panel_;
    panel_ = new TProblemsPanel(c_.Window);
    // Created hidden, so SetVisible alone decides when it appears.
    panel_->hide();
    c_.Window->addDockWidget(Qt::BottomDockWidgetArea, panel_);
    connect(panel_, &TProblemsPanel::goTo, this, &TProblemsPart::GoTo);
    // The panel's own close button and its undocking keep the menu's check mark and the window's size true.
    connect(panel_, &QDockWidget::visibilityChanged, this, [this] {
        // Hidden is what the user chose; a minimised window leaves it unset.
        c_.Act.actProblems->setChecked(!panel_->isHidden());
        // The view keeps room for the docked panel's height. A hidden or floating panel takes
        // none.
        view_.SetBottomPanel(panel_->isHidden() || panel_->isFloating() ? 0 : panel_->height());
    });
    connect(panel_, &QDockWidget::topLevelChanged, this, [this] { view_.SetBottomPanel(panel_->isFloating() ? 0 : panel_->height()); });
    return panel_;
}

void TProblemsPart::SetVisible(bool on) {
    // Hiding when no panel exists does nothing, so one is never created just to hide it.
    if (!on && !panel_) return;
    TProblemsPanel* p = EnsurePanel();
    // Already in the asked state: nothing to do.
    if (on == !p->isHidden()) return;
    c_.Act.actProblems->setChecked(on);
    if (on) {
        p->setFixedHeight(150);
        p->show();
        view_.SetBottomPanel(p->isFloating() ? 0 : p->height());
        // Stale findings are recomputed; current ones are shown again as they are.
        if (stale_)
            Update();
        else
            p->Show(findings_);
    } else {
        p->hide();
        view_.SetBottomPanel(0);
    }
}

void TProblemsPart::DocumentChanged() {
    // A new or closed document makes the old findings stale and cancels a pending update.
    stale_ = true;
    settle_.stop();
    view_.ShowEnemyBudget();
    if (!c_.Doc) {
        if (panel_) panel_->Show({});
        return;
    }
    connect(c_.Doc.get(), &TDocument::changed, this, &TProblemsPart::Changed);
    // After the window has drawn the ROM: a ROM with faults shows the panel by itself the first time.
    QTimer::singleShot(0, this, [this, doc = c_.Doc.get()] {
        if (c_.Doc.get() != doc) return;
        const bool show = c_.Settings->ProblemsPanel();
        // The setting on shows the panel. The setting off after an earlier automatic showing
        // leaves it hidden. Otherwise the findings are computed, and faults show the panel once
        // and set both settings.
        if (!show && c_.Settings->ProblemsShown()) return;
        if (show) {
            SetVisible(true);
            return;
        }
        Update();
        if (FaultCount(findings_) > 0) {
            c_.Settings->SetProblemsShown(true);
            c_.Settings->SetProblemsPanel(true);
            SetVisible(true);
        }
    });
}

void TProblemsPart::Changed() {
    view_.ShowEnemyBudget();
    stale_ = true;
    // An update is scheduled only while the panel is visible. Otherwise stale_ waits until the
    // panel is shown.
    if (panel_ && !panel_->isHidden()) settle_.start();
}

void TProblemsPart::Update() {
    settle_.stop();
    if (!c_.Doc) return;
    ++updates_;
    findings_ = FindProblems(c_.Doc->Model());
    stale_ = false;
    if (panel_) panel_->Show(findings_);
}

void TProblemsPart::GoTo(const TFinding& f) {
    // Whole-ROM findings (level below 0) and levels beyond the ROM give nothing to go to.
    if (!c_.Doc || f.Level < 0 || f.Level >= c_.Doc->Model().Levels.Count()) return;
    const TROMData& rom = c_.Doc->Model();
    // A negative or too-large stage or screen is clamped into the level, so -1 becomes stage 0.
    const int stage = std::clamp(f.Stage, 0, rom.Level(f.Level).Stages.Count() - 1);
    const int screen = std::clamp(f.Screen, 0, std::max(0, rom.Stage(f.Level, stage).ScreenCount() - 1));
    view_.ShowPlace({f.Level, stage, screen});
    const TStageGrid grid(rom.Stage(f.Level, stage));
    std::optional<QRect> mark;
    if (f.Block >= 0) {
        // The first cell of the screen that shows the block, and the block as the Left block.
        for (int row = 0; row < RoomRows && !mark; ++row)
            for (int col = 0; col < RoomColumns && !mark; ++col)
                if (rom.GetBlock({f.Level, stage, screen}, col, row) == f.Block)
                    mark = QRect(BlockSize * (grid.ScreenLeft(screen) + col), BlockSize * (grid.ScreenTop(screen) + row), BlockSize, BlockSize);
        c_.State.LeftBlock = static_cast<uint8_t>(f.Block);
        view_.BringIntoPicker(c_.State.LeftBlock);
        view_.RedrawPicker();
    }
    const TSideScrLevel& st = rom.Stage(f.Level, stage);
    // An enemy's mark replaces a block's. Its 16×16 box is grown by 2 pixels on each side, to
    // 20×20.
    if (f.Enemy >= 0 && st.Enemies && f.Enemy < st.Enemies->Count()) {
        const TEnemy& e = st.Enemies->Items(f.Enemy);
        mark = QRect(BlockSize * grid.ScreenLeft(e.Screen) + e.X(), BlockSize * grid.ScreenTop(e.Screen) + e.Y(), 16, 16).adjusted(-2, -2, 2, 2);
    }
    // When neither a block cell nor an enemy was found, the mark passed is empty.
    view_.SetHighlight(mark);
}
