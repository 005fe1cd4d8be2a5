#ifndef BRIXO_COCOA_UTILS_AUDIO_PIPELINE_H_
#define BRIXO_COCOA_UTILS_AUDIO_PIPELINE_H_

#include <functional>
#include <memory>
#include <string>
#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;

namespace brixoios {

// One GStreamer pipeline with a thread that reads its bus and hands what it
// reports to the main queue. Events stop the moment the pipeline is
// destroyed, which ends the bus thread before it returns.
class AudioPipeline {
 public:
  struct Events {
    // A "level" element's report: RMS of the first channel in dB and the
    // stream time at the end of the measured interval, in seconds.
    std::function<void(double rms_db, double end_seconds)> level;
    // End of stream, or an error: either way the pipeline is done.
    std::function<void(bool ended_cleanly)> finished;
  };

  // Builds the pipeline from gst-launch text holding one element named
  // "file" whose "location" becomes `path`. Null when GStreamer or an
  // element is missing or the text does not parse.
  static std::unique_ptr<AudioPipeline> Create(const std::string& description,
                                               const std::string& path, Events events);
  ~AudioPipeline();

  AudioPipeline(const AudioPipeline&) = delete;
  AudioPipeline& operator=(const AudioPipeline&) = delete;

  // False when the pipeline cannot start.
  bool Play();
  void Pause();
  // Sources finish what they have; `finished` follows once it is written.
  void SendEndOfStream();

 private:
  AudioPipeline(GstElement* pipeline, Events events);
  void ReadBus(std::weak_ptr<const Events> events);

  GstElement* pipeline_;
  GstBus* bus_;
  std::shared_ptr<const Events> events_;
  std::thread bus_thread_;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_AUDIO_PIPELINE_H_
