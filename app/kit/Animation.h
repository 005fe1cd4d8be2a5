#ifndef BRIXO_APP_KIT_ANIMATION_H_
#define BRIXO_APP_KIT_ANIMATION_H_

// The length of every fade and slide of the app; tests set it to 0 so that
// animations end at once.
class Animation {
 public:
  // The program's own length.
  static constexpr int kProgramDurationMs = 250;

  static int defaultDurationMs();
  static void setDefaultDurationMs(int milliseconds);
};

#endif  // BRIXO_APP_KIT_ANIMATION_H_
