#pragma once
// The level map: one square per screen of the current stage, the room under the mouse below.

#include <QDialog>

#include "widgets/ImageView.h"

class QLabel;
class TSideScrLevel;

class TfrmLevelMap : public QDialog {
    Q_OBJECT
public:
    TfrmLevelMap(const TSideScrLevel& stage, QWidget* parent);
    TImageView* imgLevelMap;
    QLabel* StatusPanel;
    void imgLevelMapMouseMove(const TViewMouse& m);

private:
    const TSideScrLevel& stage_;
};
