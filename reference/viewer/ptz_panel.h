// The PTZ pad: pan and tilt in eight directions, zoom, focus and iris, each
// moving while its button is held and stopping on release, a speed slider,
// the recorder channel the camera is on (0: the device's own port), and the
// camera's presets with go to, store and delete. The buttons are those of
// the serial PTZ protocol of the camera (SetProtocol): a move the protocol
// has no command for is disabled. The device's own head lists its presets
// by name; a camera on a recorder channel has the serial presets 1..16,
// which have no names. The pad only asks; the window sends to the device.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include "reference/host/ptz_moves.h"

namespace dvr::viewer {

inline constexpr int kPtzSpeedMax = 63;

class PtzPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PtzPanel(QWidget* parent = nullptr);

  int speed() const { return speed_->value(); }
  int channel() const { return channel_->value(); }
  QSpinBox* channelBox() const { return channel_; }
  // The serial protocol of the camera the pad drives; nullopt when none is
  // known (no connected device): every move is disabled.
  void SetProtocol(std::optional<int> protocol);
  std::optional<int> protocol() const { return protocol_; }
  QPushButton* moveButton(host::PtzMove move) const { return buttons_[static_cast<std::size_t>(move)]; }
  // Whether a click on the current tile's picture centres the camera there.
  bool clickCentres() const { return click_centres_->isChecked(); }
  QCheckBox* clickCentresBox() const { return click_centres_; }
  // The device's own presets shown: number and name. A recorder channel's
  // camera shows its serial presets instead, whatever is set here.
  void SetPresets(const std::vector<std::pair<int, QString>>& presets);
  QListWidget* presetList() const { return presets_; }
  QLineEdit* presetName() const { return preset_name_; }

 signals:
  // Serial command indexes of the protocol: the move pressed, its stop on release.
  void moveRequested(unsigned char command);
  void stopRequested(unsigned char command);
  void channelChanged(int channel);
  void presetsRequested();
  // number: the selected preset (0: none); name: the text typed.
  void storePresetRequested(int number, const QString& name);
  void goToPresetRequested(int number);
  void deletePresetRequested(int number);

 private:
  int SelectedPreset() const;
  void ShowChannel(int channel);
  void FillPresets(const std::vector<std::pair<int, QString>>& presets);

  QSlider* speed_;
  QSpinBox* channel_;
  QCheckBox* click_centres_;
  QListWidget* presets_;
  QLineEdit* preset_name_;
  QPushButton* list_button_ = nullptr;
  std::array<QPushButton*, host::kPtzMoveCount> buttons_{};
  std::optional<int> protocol_;
  std::vector<std::pair<int, QString>> own_presets_;
};

}  // namespace dvr::viewer
