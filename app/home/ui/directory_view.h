#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace app {

class HomeContext;
class DirectoryModel;

// The directory of customers or of suppliers: a search shared by both
// directories, registering a name, and per name its totals with buttons to
// correct the name and to delete the record.
class DirectoryView : public QWidget {
    Q_OBJECT

public:
    DirectoryView(HomeContext& home, bool customers, QWidget* parent = nullptr);
    ~DirectoryView() override;

    bool customers() const { return customers_; }

    // Where a row's pencil and bin buttons are drawn, inside the row's rect.
    static QRect editButtonRect(const QRect& row);
    static QRect deleteButtonRect(const QRect& row);

signals:
    // A contact's name was corrected; name fields elsewhere that held the
    // old name follow it (see followRename).
    void contactRenamed(bool isCustomer, const QString& oldName, const QString& newName);

private:
    void refresh();
    void retranslate();
    void searchEdited(const QString& text);
    void registerContact();
    void editContact(const QString& name);
    void deleteContact(const QString& name);
    void setSearch(const std::string& text);

    HomeContext& home_;
    const bool customers_;
    QLabel* title_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* register_ = nullptr;
    QLabel* line_ = nullptr;
    QListView* list_ = nullptr;
    DirectoryModel* model_ = nullptr;
};

} // namespace app
