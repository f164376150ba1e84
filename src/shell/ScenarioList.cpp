/*
 * Builds a modal dialog with a wrapped prompt, a list with its first row current, and OK and
 * Cancel; an activated item accepts the dialog just as OK does.
 */
#include "shell/ScenarioList.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "shell/EventLog.h"

int ChooseFromListDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& items)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->addItems(items);
    list->setCurrentRow(0);
    list->setAccessibleName(text);
    // Wide enough for a folder and a name, at most the window's height.
    list->setMinimumWidth(360);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    LogShownAndHidden(&dialog, QStringLiteral("dialog"));
    // Cancelling or closing the dialog gives -1, and so does an empty list, which has no current
    // item.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return -1;
    return list->currentRow();
}
