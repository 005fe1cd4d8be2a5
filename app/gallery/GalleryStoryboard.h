#ifndef BRIXO_APP_GALLERY_GALLERY_STORYBOARD_H_
#define BRIXO_APP_GALLERY_GALLERY_STORYBOARD_H_

class Storyboard;

// The gallery's pages: screens of the app over canned data, added to a
// storyboard that already holds the app's own scenes.
class GalleryStoryboard {
 public:
  static void addScenes(Storyboard& storyboard);
};

#endif  // BRIXO_APP_GALLERY_GALLERY_STORYBOARD_H_
