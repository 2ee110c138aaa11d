/*
 * Gives QListWidgets marked by makeTickList an accessible interface whose items report checkable
 * and checked and toggle their tick through an action. makeTickList installs tickListFactory once
 * and sets a property on the list. The factory returns a TickListAccessible only for marked lists.
 * That interface creates a TickItemAccessible per row lazily in child(), registers it with
 * QAccessible and caches its id by row, replacing entries that no longer match. Items hold the
 * list through a QPointer and a persistent index, so they turn invalid when the list or row goes
 * away.
 */
#include "ui/TickList.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>

#include <utility>

namespace {

// Dynamic property name that marks a list; tickListFactory reads it.
const char *const kTickList = "tabelTickList";

// One item of a tick list.
class TickItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The persistent index follows its row as rows move and becomes invalid when the row is
    // removed.
    TickItemAccessible(QListWidget *list, const QModelIndex &index) : m_list(list), m_index(index) {}

    int row() const { return m_index.row(); }

    bool isValid() const override { return m_list && m_index.isValid(); }
    // Items are not QObjects, so identity rests on the id they are registered under.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // Only the Name text is given, taken from the item's display role.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return m_index.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = m_list->visualRect(m_index);
        // visualRect is in viewport coordinates; an item at (0,20) in a viewport whose origin is
        // at (300,400) on screen gives (300,420).
        return r.translated(m_list->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const Qt::ItemFlags f = m_index.flags();
        // An item counts as disabled when either it or the whole list is disabled.
        s.disabled = !(f & Qt::ItemIsEnabled) || !m_list->isEnabled();
        s.focusable = true;
        s.selectable = f.testFlag(Qt::ItemIsSelectable);
        s.selected = m_list->selectionModel() && m_list->selectionModel()->isSelected(m_index);
        s.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        s.checkable = f.testFlag(Qt::ItemIsUserCheckable);
        s.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Invisible when the list is hidden or the item is scrolled outside the viewport.
        s.invisible = !m_list->isVisible() || !m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
        return s;
    }

    // Only the action interface is offered, which is how screen readers find the toggle and press
    // actions.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        // Non-checkable items have no actions, so doAction does nothing for them.
        if (!isValid() || !(m_index.flags() & Qt::ItemIsUserCheckable))
            return {};
        return {toggleAction(), pressAction()};
    }
    void doAction(const QString &name) override
    {
        // Unknown action names and disabled items are ignored.
        if (!actionNames().contains(name) || state().disabled)
            return;
        // Only Checked turns to Unchecked; Unchecked or partially checked both become Checked.
        const bool on = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Through the model, as a click on the box: the list tells its
        // owner (itemChanged) the same way.
        m_list->model()->setData(m_index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        // The event names only the checked flag and, through setChild, the row, so the change is
        // reported on that item of the list.
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent ev(m_list.data(), changed);
        ev.setChild(row());
        QAccessible::updateAccessibility(&ev);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Both actions map to Space, the key that ticks the current item.
        if (name == toggleAction() || name == pressAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    QPointer<QListWidget> m_list;
    QPersistentModelIndex m_index;
};

// The list: its items are TickItemAccessible, one per row, kept (and
// registered) while their row lives.
class TickListAccessible : public QAccessibleWidget {
public:
    explicit TickListAccessible(QListWidget *list) : QAccessibleWidget(list, QAccessible::List) {}
    // Deletes each item still cached; entries erased in child() were deleted there already.
    ~TickListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    QListWidget *list() const { return static_cast<QListWidget *>(widget()); }

    int childCount() const override { return list()->count(); }
    QAccessibleInterface *child(int i) const override
    {
        QListWidget *l = list();
        if (i < 0 || i >= l->count())
            return nullptr;
        // A cached item is reused only while valid and still at row i; if a row is inserted above
        // cached row 3, that item now sits at row 4, so child(3) deletes it and builds a fresh
        // one.
        auto it = m_items.find(i);
        if (it != m_items.end()) {
            auto *item = static_cast<TickItemAccessible *>(QAccessible::accessibleInterface(*it));
            if (item && item->isValid() && item->row() == i)
                return item;
            QAccessible::deleteAccessibleInterface(*it);
            m_items.erase(it);
        }
        auto *item = new TickItemAccessible(l, l->model()->index(i, 0));
        // Registration gives the item an id, and QAccessible owns it from then on; only the id is
        // kept.
        m_items.insert(i, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::ListItem)
            return -1;
        // Searches the cached items only, so an interface not in the cache gives -1; a match
        // returns its persistent index's current row.
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return static_cast<const TickItemAccessible *>(child)->isValid()
                    ? static_cast<const TickItemAccessible *>(child)->row()
                    : -1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QListWidget *l = list();
        // x and y are global screen coordinates, mapped into the viewport before the hit test.
        const QModelIndex idx = l->indexAt(l->viewport()->mapFromGlobal(QPoint(x, y)));
        return idx.isValid() ? child(idx.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex idx = list()->currentIndex();
        // There is a focus child only while the list itself has focus.
        return list()->hasFocus() && idx.isValid() ? child(idx.row()) : nullptr;
    }

private:
    // Mutable because the const child() fills it.
    mutable QHash<int, QAccessible::Id> m_items;
};

// The class name is ignored; the cast and the property decide, and nullptr declines every other
// object.
QAccessibleInterface *tickListFactory(const QString &, QObject *o)
{
    auto *list = qobject_cast<QListWidget *>(o);
    if (list && list->property(kTickList).toBool())
        return new TickListAccessible(list);
    return nullptr;
}

} // namespace

void makeTickList(QListWidget *list)
{
    // The static local installs the factory once, on the first call, however many lists are
    // marked.
    static const bool installed = (QAccessible::installFactory(&tickListFactory), true);
    Q_UNUSED(installed);
    list->setProperty(kTickList, true);
}
