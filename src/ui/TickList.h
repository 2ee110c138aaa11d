#pragma once

class QListWidget;

// A list whose items carry ticks (check boxes) works the same by mouse,
// keyboard and screen reader: a click on the box, Space on the current item,
// and the item's accessibility action ("Toggle", also "Press") tick and
// untick it. Qt's own accessibility for list items only selects them; a
// list made a tick list here gets an accessible interface whose items are
// ticked by their action and report "checkable" and "checked".
void makeTickList(QListWidget *list);
