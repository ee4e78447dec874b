/*
 * Checks which requests of a page are granted: camera or microphone, and only where the page and
 * the POS address share one origin, that is scheme, host and port. Path, query and fragment do not
 * count, and the other kinds of request are denied even to the POS itself.
 */
#include "policy/permission_answer.h"

#include <gtest/gtest.h>

namespace kavru::permission {
namespace {

constexpr std::string_view kPos = "https://pos.example.uz/";

struct Case {
  const char* name;
  Kind kind;
  std::string_view page;
  std::string_view pos;
  Answer answer;
};

TEST(PermissionAnswer, CameraAndMicrophoneOnlyForThePosOriginNothingElseForAnyone) {
  const Case cases[] = {
      {"camera at the start page", Kind::camera_or_microphone, "https://pos.example.uz/", kPos,
       Answer::allow},
      {"camera deeper in the application", Kind::camera_or_microphone,
       "https://pos.example.uz/sale/42?tab=1#scan", kPos, Answer::allow},
      {"default port written out", Kind::camera_or_microphone, "https://pos.example.uz:443/sale",
       kPos, Answer::allow},
      {"host in capitals", Kind::camera_or_microphone, "https://POS.Example.UZ/", kPos,
       Answer::allow},
      {"loopback POS with its port", Kind::camera_or_microphone, "http://127.0.0.1:18801/a",
       "http://127.0.0.1:18801/", Answer::allow},
      {"another host", Kind::camera_or_microphone, "https://evil.example/", kPos, Answer::deny},
      {"a subdomain", Kind::camera_or_microphone, "https://x.pos.example.uz/", kPos, Answer::deny},
      {"another port", Kind::camera_or_microphone, "https://pos.example.uz:8443/", kPos,
       Answer::deny},
      {"plain http", Kind::camera_or_microphone, "http://pos.example.uz/", kPos, Answer::deny},
      {"same name on loopback", Kind::camera_or_microphone, "http://localhost:18801/",
       "http://127.0.0.1:18801/", Answer::deny},
      {"the local pages", Kind::camera_or_microphone, "kavru://localhost/index.html", kPos,
       Answer::deny},
      {"no page address", Kind::camera_or_microphone, "", kPos, Answer::deny},
      {"not an address", Kind::camera_or_microphone, "pos.example.uz", kPos, Answer::deny},
      {"a data page", Kind::camera_or_microphone, "data:text/html,<p>", kPos, Answer::deny},
      {"data page and data POS", Kind::camera_or_microphone, "data:text/html,a", "data:text/html,a",
       Answer::deny},
      {"both without an address", Kind::camera_or_microphone, "", "", Answer::deny},
      {"screen at the POS origin", Kind::screen, "https://pos.example.uz/", kPos, Answer::deny},
      {"screen elsewhere", Kind::screen, "https://evil.example/", kPos, Answer::deny},
      {"other at the POS origin", Kind::other, "https://pos.example.uz/", kPos, Answer::deny},
      {"other elsewhere", Kind::other, "https://evil.example/", kPos, Answer::deny},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(c.kind, c.page, c.pos), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace kavru::permission
