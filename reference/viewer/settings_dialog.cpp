/*
 * Edits a device's configuration record as a tree of texts. Read gives run_ a job that fills a
 * fresh record and writes its JSON to shown_, and OnDone then builds the tree from that JSON.
 * Apply collects the tree back into JSON, with shown_ as the pattern for structure and value
 * kinds, writes it into the record and gives run_ a second job that sends it. Until a first Read
 * has set record_ and shown_, Apply returns without doing anything.
 */
#include "reference/viewer/settings_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "reference/host/config_fields.h"
#include "reference/host/exit_codes.h"

namespace dvr::viewer {

namespace {

constexpr int kValueColumn = 1;
const char kReadWork[] = "read settings";
const char kApplyWork[] = "apply settings";

// The JSON value of item as text edited: numbers and flags parsed back to
// their kinds, anything else a text.
nlohmann::json ValueOf(const QTreeWidgetItem* item, const nlohmann::json& original) {
  const QString text = item->text(kValueColumn).trimmed();
  // Whatever is not exactly "true" or "1" counts as false, "TRUE" and an empty text included.
  if (original.is_boolean()) return text == "true" || text == "1";
  if (original.is_number_integer()) {
    // toLongLong also fails on an empty text and on values beyond 64 bits. " 25 " becomes the
    // number 25, while "25x" stays a text.
    bool valid = false;
    const qlonglong number = text.toLongLong(&valid);
    return valid ? nlohmann::json(number) : nlohmann::json(text.toStdString());  // refused by the field table
  }
  return text.toStdString();
}

// Adds one item per JSON node, recursively. List elements are named by their index, so {"a": [5,
// 6]} gives an item "a" with children "0" and "1", and the 6 is found at the path a/1. Only the
// leaves can be edited.
void Fill(QTreeWidgetItem* parent, const QString& name, const nlohmann::json& value) {
  auto* item = new QTreeWidgetItem(parent, {name});
  if (value.is_object()) {
    for (const auto& [key, child] : value.items()) Fill(item, QString::fromStdString(key), child);
  } else if (value.is_array()) {
    for (std::size_t index = 0; index < value.size(); ++index) Fill(item, QString::number(index), value[index]);
  } else {
    // A string is taken without dump(), which would put quotes around it; other leaves show their
    // JSON text, such as 5 or true.
    item->setText(kValueColumn, value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                  : QString::fromStdString(value.dump()));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
}

// Rebuilds the JSON from the tree. The items hold only texts, so original decides at each level
// whether to build an object, a list or a single value. It must be the JSON the tree was filled
// from, because at() throws on a key or index it does not have.
nlohmann::json Collect(const QTreeWidgetItem* item, const nlohmann::json& original) {
  if (original.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (int index = 0; index < item->childCount(); ++index) {
      const std::string key = item->child(index)->text(0).toStdString();
      out[key] = Collect(item->child(index), original.at(key));
    }
    return out;
  }
  if (original.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (int index = 0; index < item->childCount(); ++index) {
      out.push_back(Collect(item->child(index), original.at(static_cast<std::size_t>(index))));
    }
    return out;
  }
  return ValueOf(item, original);
}

}  // namespace

SettingsDialog::SettingsDialog(Runner run, QWidget* parent)
    : QDialog(parent),
      run_(std::move(run)),
      commands_(new QComboBox),
      form_(new QTreeWidget),
      answer_(new QLabel),
      shown_(std::make_shared<nlohmann::json>()) {
  setWindowTitle(tr("Device settings"));
  for (const host::ConfigCommand& command : host::ConfigCommands()) {
    // Commands without a record table are left out, so Read and Apply can use command->record
    // unchecked. The name is stored as item data as well, and Command looks it up from there.
    if (command.record != nullptr) commands_->addItem(QString::fromUtf8(command.name), QString::fromUtf8(command.name));
  }
  form_->setColumnCount(2);
  form_->setHeaderLabels({tr("Field"), tr("Value")});
  form_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  answer_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox;
  QPushButton* read = buttons->addButton(tr("Read"), QDialogButtonBox::ActionRole);
  QPushButton* apply = buttons->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
  read->setObjectName("settings-read");
  apply->setObjectName("settings-apply");
  buttons->addButton(QDialogButtonBox::Close);
  connect(read, &QPushButton::clicked, this, &SettingsDialog::Read);
  connect(apply, &QPushButton::clicked, this, &SettingsDialog::Apply);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(commands_, &QComboBox::currentIndexChanged, this, [this] { form_->clear(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(commands_);
  layout->addWidget(form_);
  layout->addWidget(answer_);
  layout->addWidget(buttons);
  resize(520, 640);
}

const host::ConfigCommand* SettingsDialog::Command() const {
  return host::FindConfigCommand(commands_->currentData().toString().toStdString());
}

void SettingsDialog::Read() {
  const host::ConfigCommand* command = Command();
  if (command == nullptr) return;
  // A new buffer for each Read, zeroed by the vector, so work still holding an earlier one does
  // not write into this one.
  auto record = std::make_shared<std::vector<std::byte>>(command->record->size);
  record_ = record;
  std::shared_ptr<nlohmann::json> shown = shown_;
  answer_->setText(tr("reading…"));
  // The job captures shared pointers and not the dialog, so the record and the JSON outlive the
  // dialog if it closes first.
  run_(kReadWork, [command, record, shown](int slot, const host::StreamdeskApi& api) {
    // A read_first of 0 means there is no query to make, and the record starts from zeros.
    // Otherwise any result but 1 fails the whole read and leaves shown_ as it was.
    if (command->read_first != 0 && api.GetDeviceConfig(slot, command->read_first, nullptr, record->data()) != 1) {
      return false;
    }
    // Applied after the query, so a default replaces what the device returned for the same field.
    if (command->defaults != nullptr) {
      host::RecordFromJson(*command->record, nlohmann::json::parse(command->defaults), record->data());
    }
    *shown = host::RecordToJson(*command->record, record->data());
    host::ReleaseRecord(*command->record, record->data());
    return true;
  });
}

void SettingsDialog::Apply() {
  const host::ConfigCommand* command = Command();
  if (command == nullptr || !record_ || shown_->is_null()) return;
  nlohmann::json edited = Edited();
  auto record = record_;
  try {
    // A HostError thrown for an edited value ends here as a message, before any job is started.
    host::RecordFromJson(*command->record, edited, record->data());
  } catch (const host::HostError& error) {
    answer_->setText(tr("not sent: %1").arg(QString::fromUtf8(error.what())));
    return;
  }
  answer_->setText(tr("sending…"));
  run_(kApplyWork, [command, record](int slot, const host::StreamdeskApi& api) {
    return api.SetDeviceConfig(slot, command->number, record->data()) == 1;
  });
}

void SettingsDialog::OnDone(const QString& what, bool ok) {
  // The text given to run_ has to come back unchanged, since it alone tells the two jobs apart;
  // any other text is ignored.
  if (what == kReadWork) {
    if (!ok) {
      answer_->setText(tr("the device did not answer the query read before this command"));
      return;
    }
    Show(*shown_);
    answer_->setText(tr("read"));
  } else if (what == kApplyWork) {
    answer_->setText(ok ? tr("the device took the settings")
                        : tr("the device refused them, or the library did not send them (texts holding '&', '#' or "
                             "a control character are refused)"));
  }
}

void SettingsDialog::Show(const nlohmann::json& record) {
  form_->clear();
  for (const auto& [key, value] : record.items()) Fill(form_->invisibleRootItem(), QString::fromStdString(key), value);
}

nlohmann::json SettingsDialog::Edited() const { return Collect(form_->invisibleRootItem(), *shown_); }

QTreeWidgetItem* SettingsDialog::Field(const QString& path) const {
  QTreeWidgetItem* item = form_->invisibleRootItem();
  // Goes down one level per name and takes the first child that matches. An empty path splits into
  // one empty name, so it gives nullptr unless a field has an empty name.
  for (const QString& name : path.split('/')) {
    QTreeWidgetItem* found = nullptr;
    for (int index = 0; index < item->childCount() && found == nullptr; ++index) {
      if (item->child(index)->text(0) == name) found = item->child(index);
    }
    if (found == nullptr) return nullptr;
    item = found;
  }
  return item;
}

}  // namespace dvr::viewer
