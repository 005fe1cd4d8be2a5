/*
 * Fills the root widget with one centred label holding the title and gives it a starting size.
 */
#include "app/kit/ViewController/PlaceholderViewController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>
#include <utility>

PlaceholderViewController::PlaceholderViewController(QString title) : title_(std::move(title)) {}

void PlaceholderViewController::setupUi(QWidget* root) {
  auto layout = std::make_unique<QVBoxLayout>();
  auto label = std::make_unique<QLabel>(title_);
  // Keeps markup in a title from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label.release());
  root->setLayout(layout.release());
  root->resize(320, 240);
}
