/*
 * Manages the product list in a ListWindow over DataModule6->Izdel. Adding and changing a product
 * go to the Form7 dialog; deleting runs here. Adding and changing both fill Form7, keep its group
 * list open for the length of the modal run, and then return to the row that was current before.
 * Deleting checks for a refusal, counts linked records and asks its questions before anything is
 * removed, and reopens the list afterwards.
 */
#include "reference/Unit3.h"
#include "data/Unit6.h"
#include "reference/ListDeletes.h"
#include "reference/Unit7.h"
#include "ui/Msg.h"

#include <QLineEdit>
#include <QScopeGuard>

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent)
    : ListWindow(parent, DataModule6->Izdel, QStringLiteral("id"), QStringLiteral("marka"))
{
    Form3 = this;
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Изделия (3)"));
    BuildList({QStringLiteral("Изделия"),
               {gridColumn(QStringLiteral("marka"), QStringLiteral("Марка изделия"), 260),
                gridColumn(QStringLiteral("nom"), QStringLiteral("Номенклатурная группа"), 220),
                gridColumn(QStringLiteral("massa"), QStringLiteral("Коробки"), 80)},
               SearchPlace::UnderGrid,
               SearchKeys::UpDownOnly,
               620,
               480});
}

void TForm3::BeforeMaintenance()
{
    if (Edit1->isHidden() && !Edit1->text().isEmpty())
        Edit1->clear(); // no hidden search keeps filtering the list
}

void TForm3::Button1Click()
{
    Dataset &iz = m_ds;
    // The row number is saved here and restored once Modal::exec returns, because the dialog may
    // move or refresh the dataset while it runs.
    const int rec = iz.recNo();
    Form7->Edit1->clear();
    Form7->Edit2->clear();
    Form7->setWindowTitle(QStringLiteral("Заведение нового изделия (7)"));
    // Tag 1 with ProductId 0 marks a new product for Form7; ChangeRow uses Tag 2 with the row's id
    // instead.
    Form7->Tag = 1;
    Form7->ProductId = 0;
    Form7->OpenGroupList();
    // The guard closes the group list however the modal run ends, including when an exception
    // leaves the method.
    const auto closeGroups = qScopeGuard([] { Form7->CloseGroupList(); });
    Modal::exec(Form7);
    iz.setRecNo(rec);
}

void TForm3::ChangeRow()
{
    Dataset &iz = m_ds;
    const int rec = iz.recNo();
    Form7->setWindowTitle(QStringLiteral("Изменение данных изделия (7)"));
    Form7->Tag = 2;
    Form7->ProductId = iz.asInt(QStringLiteral("id"));
    Form7->Edit1->setText(iz.text(QStringLiteral("marka")).trimmed());
    // The stored massa text is passed through TForm7::BoxesText before it is shown in the edit
    // box.
    Form7->Edit2->setText(TForm7::BoxesText(iz.text(QStringLiteral("massa"))));
    Form7->OpenGroupList();
    const auto closeGroups = qScopeGuard([] { Form7->CloseGroupList(); });
    Form7->SelectGroup(iz.asInt(QStringLiteral("id_class_item"))); // a missing group reads 0
    Modal::exec(Form7);
    iz.setRecNo(rec);
}

// Takes the month before today's month and wraps month 1 to 12: month 3 gives month 2, and month 1
// gives month 12. The day is 1 and the year is fixed at 2000. The result is the bound passed to
// CountProductLinks.
QDate TForm3::EntriesBoundDate(const QDate &today)
{
    const int month = today.month() == 1 ? 12 : today.month() - 1;
    return QDate(2000, month, 1);
}

void TForm3::Button3Click()
{
    Dataset &iz = m_ds;
    if (!HaveRow())
        return; // no product to delete
    const int id = int(iz.asInt(QStringLiteral("id")));
    Connection &db = DataModule6->ADO_DB;
    // A product of a closed month is refused before any question.
    if (Msg::refused(ListDeletes::DeleteRefusal(db, ListDeletes::Reference::Product, id)))
        return;
    // Only whether links.operations and links.entries are above zero is used below.
    const ListDeletes::ProductLinks links = ListDeletes::CountProductLinks(db, id, EntriesBoundDate(Today()));

    // Both questions first; then the product goes in one transaction, with
    // its prices when the first was answered "Да", or nothing changes.
    const bool withOperations = links.operations > 0
        && Msg::question(QStringLiteral("По изделию есть расценки они будут удалены!!!"), QStringLiteral("Удаление"));
    const QString question =
        links.entries > 0 ? QStringLiteral("По изделию есть операции в текущем, предыдущем месяцах и ранее, они будут "
                                           "удалены. Удалить изделие? ")
                          : QStringLiteral("Удалить изделие? ");
    if (Msg::question(question, QStringLiteral("Удаление")))
        ListDeletes::DeleteProduct(db, id, withOperations, links.entries > 0);
    // The reopen runs after either answer, so the list re-reads the table whether or not anything
    // was deleted.
    iz.reopen();
}
