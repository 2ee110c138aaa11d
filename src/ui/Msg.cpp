/*
 * Shows error, information, warning and question boxes and records them when tests ask. Outside
 * recording, show() builds a modal QMessageBox over the active window, runs it, then notes that a
 * box closed over that window. While recording is on, each call appends a Shown entry instead, and
 * questions dequeue answers queued by answer(). consumeBoxClosed reads that note and clears it.
 * Modal::exec hands dialogs to an installed handler when one is set, and data-module errors reach
 * error() through a sink set during static initialization.
 */
#include "ui/Msg.h"
#include "data/DbError.h"
#include "data/Notice.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>

namespace Msg {
namespace {
// While true, nothing is shown and questions never block.
bool g_recording = false;
QList<Shown> g_shown;
QQueue<bool> g_answers;
bool g_boxClosed = false;
// A QPointer goes null if that window is destroyed, so consumeBoxClosed then returns false.
QPointer<QWidget> g_boxOwner; // the window the last box was shown over

// Handed to Notice::setErrorSink by the initializer below, so data-module errors also follow the
// recording switch.
void showDataError(const QString &text, const QString &caption)
{
    error(text, caption);
}
// The data module's messages are shown here.
[[maybe_unused]] const bool g_dataSink = (Notice::setErrorSink(&showDataError), true);

QMessageBox::StandardButton show(Icon icon, const QString &text, const QString &caption,
                                 Default defaultButton = Default::Yes)
{
    // Critical with Ok are fallbacks; only Question changes the buttons, to Yes and No.
    QMessageBox::Icon qi = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (icon) {
    case Icon::Error: qi = QMessageBox::Critical; break;
    case Icon::Information: qi = QMessageBox::Information; break;
    case Icon::Warning: qi = QMessageBox::Warning; break;
    case Icon::Question:
        qi = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    // The active window may be null, and then the box has no parent.
    QWidget *owner = QApplication::activeWindow();
    QMessageBox box(qi, caption, text, buttons, owner);
    if (icon == Icon::Question)
        box.setDefaultButton(defaultButton == Default::No ? QMessageBox::No : QMessageBox::Yes);
    const auto r = QMessageBox::StandardButton(box.exec());
    // Set only after exec returns, so the window under the box can skip the reactivation the box's
    // closing causes.
    g_boxClosed = true;
    g_boxOwner = owner;
    return r;
}
} // namespace

void error(const QString &text, const QString &caption)
{
    if (g_recording) {
        g_shown.append({Icon::Error, caption, text});
        return;
    }
    show(Icon::Error, text, caption);
}

void information(const QString &text, const QString &caption)
{
    if (g_recording) {
        g_shown.append({Icon::Information, caption, text});
        return;
    }
    show(Icon::Information, text, caption);
}

void warning(const QString &text, const QString &caption)
{
    if (g_recording) {
        g_shown.append({Icon::Warning, caption, text});
        return;
    }
    show(Icon::Warning, text, caption);
}

bool question(const QString &text, const QString &caption, Default defaultButton)
{
    if (g_recording) {
        g_shown.append({Icon::Question, caption, text, defaultButton == Default::Yes});
        // After answer(true) and answer(false), the first question returns true, the second false,
        // and any later one false.
        return g_answers.isEmpty() ? false : g_answers.dequeue();
    }
    return show(Icon::Question, text, caption, defaultButton) == QMessageBox::Yes;
}

bool consumeBoxClosed(const QWidget *window)
{
    // Both are cleared whatever the result: after a box over A, consumeBoxClosed(B) returns false
    // and a later consumeBoxClosed(A) does too.
    const bool r = g_boxClosed && g_boxOwner && g_boxOwner == window;
    g_boxClosed = false;
    g_boxOwner = nullptr;
    return r;
}

void setRecording(bool on) { g_recording = on; }
bool recording() { return g_recording; }
QList<Shown> &shown() { return g_shown; }
void clearShown()
{
    // Answers are dropped as well, so leftover queued answers cannot reach a later question.
    g_shown.clear();
    g_answers.clear();
}
void answer(bool yes) { g_answers.enqueue(yes); }

} // namespace Msg

namespace Modal {
namespace {
Handler g_handler;
}
int exec(QDialog *dlg)
{
    // The handler replaces exec entirely, so the dialog's own modal loop never runs.
    if (g_handler)
        return g_handler(dlg);
    return dlg->exec();
}
void setHandler(Handler h) { g_handler = std::move(h); }
} // namespace Modal

bool Msg::refused(const QString &reason)
{
    // An empty reason means the action may go on.
    if (reason.isEmpty())
        return false;
    Msg::error(reason);
    return true;
}

void ShowException(const std::exception &e)
{
    // A DbError's own text is used rather than what(); any other exception's what() is decoded
    // from the local 8-bit encoding.
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        Msg::error(db->text(), QStringLiteral("Ошибка"));
    else
        Msg::error(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка"));
}
