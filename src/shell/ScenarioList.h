// The list of scenarios an archive holds, for the reader to choose one.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// A modal list, the first item selected: a double click, Enter or OK takes
// the item, Escape or the close box none. The index chosen, or -1.
int ChooseFromListDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& items);
