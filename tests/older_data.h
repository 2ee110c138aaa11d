// Data as an older version of the program (or an import) left it: rows
// written into the journal and the maintenance works while an OlderData is
// alive keep the timesheet as it is, the database's upkeep triggers being
// off for that time. The month check and the rebuilds are the repair of such
// data; their tests plant it this way.
#pragma once
#include "support/TestDb.h"

class OlderData {
public:
    OlderData() { set("disable"); }
    ~OlderData() { set("enable"); }
    OlderData(const OlderData &) = delete;
    OlderData &operator=(const OlderData &) = delete;

private:
    static void set(const char *how)
    {
        const QString h = QString::fromLatin1(how);
        TestDb::exec(QString("alter table accounts_dep.smena %1 trigger smena_upkeep_insert, %1 trigger "
                             "smena_upkeep_update, %1 trigger smena_upkeep_delete")
                         .arg(h));
        TestDb::exec(QString("alter table accounts_dep.fatigue %1 trigger fatigue_upkeep_insert, %1 trigger "
                             "fatigue_upkeep_update, %1 trigger fatigue_upkeep_delete")
                         .arg(h));
    }
};
