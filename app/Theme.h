#pragma once
// View > Theme: the desktop's own look, or Qt's Fusion style in light or dark colours.

#include <QString>

// "System", "Light" or "Dark"; anything else is taken as System.
void ApplyTheme(const QString& name);
