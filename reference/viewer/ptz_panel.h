// The PTZ pad: pan and tilt, zoom and focus, each moving while its button is
// held and stopping on release, a speed slider, the recorder channel the
// camera is on (0: the device's own), and the camera's presets by name with
// go to, store and delete. It only asks; the window sends to the device.
#pragma once

#include <utility>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

namespace dvr::viewer {

class PtzPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PtzPanel(QWidget* parent = nullptr);

  int speed() const { return speed_->value(); }
  int channel() const { return channel_->value(); }
  // Whether a click on the current tile's picture centres the camera there.
  bool clickCentres() const { return click_centres_->isChecked(); }
  QCheckBox* clickCentresBox() const { return click_centres_; }
  // The presets shown: number and name.
  void SetPresets(const std::vector<std::pair<int, QString>>& presets);
  QListWidget* presetList() const { return presets_; }
  QLineEdit* presetName() const { return preset_name_; }

 signals:
  void moveRequested(unsigned char command);
  void stopRequested();
  void presetsRequested();
  void storePresetRequested(const QString& name);
  void goToPresetRequested(int number);
  void deletePresetRequested(int number);

 private:
  int SelectedPreset() const;

  QSlider* speed_;
  QSpinBox* channel_;
  QCheckBox* click_centres_;
  QListWidget* presets_;
  QLineEdit* preset_name_;
};

}  // namespace dvr::viewer
