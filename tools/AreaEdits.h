#pragma once
// Edits of whole areas as undo steps of the document: a plan made by the model's area functions is
// written inside one named transaction, or refused with nothing written.

#include <QString>
#include <vector>

#include "document/Document.h"
#include "model/block_area.h"

struct TAreaOutcome {
    bool Done = false;
    QString Refusal;  // why nothing was written
    QString Also;     // what else the edit changed (other screens and stages that show its rooms)
};

// Writes the plan (and, with it, deletes the stage's enemies at deleteEnemies, highest index first)
// as the undo step `name`, placed at the screen of the plan's first cell.
TAreaOutcome ApplyAreaEdit(TDocument& document, const QString& name, int level, int stage, const TAreaPlan& plan,
                           const std::vector<int>& deleteEnemies = {});
