#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QWidget>

#include "app/store/business.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPainter;
class QToolButton;

namespace app {

// The section destinations of the home screen: dashboard, history,
// suppliers and customers. Under the top bar in the wide layout, the
// bottom bar in the narrow one.
class HomeNavigation : public QWidget {
    Q_OBJECT

public:
    explicit HomeNavigation(QWidget* parent = nullptr);

    void setSelected(int section);
    int selected() const;
    QAbstractButton* destination(int section) const;
    void retranslate();

signals:
    void chosen(int section);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
};

// The top bar's title: without a business record the product's name; with
// one, the round logo beside the business name over the usage label.
class HomeTitle : public QWidget {
    Q_OBJECT

public:
    explicit HomeTitle(QWidget* parent = nullptr);

    // branding: the picture shown when the business has no logo (may be null).
    void show(const std::optional<Business>& business, const QPixmap& branding);
    QString name() const;

private:
    QLabel* logo_;
    QLabel* name_;
    QLabel* usage_;
};

} // namespace app
