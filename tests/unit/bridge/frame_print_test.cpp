#include "bridge/frame_print.h"

#include <gtest/gtest.h>

#include "url/url.h"

namespace kavru {
namespace {

using nlohmann::json;

TEST(FramePrint, AFramesCopyIsThePrintCommandFromItsOrigin) {
  auto read = read_frame_print(
      R"({"origin":"https://pos.example","base":"about:srcdoc","html":"<p>Jami</p>"})");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->command, "plugin:webview|print");
  EXPECT_EQ(url::serialize(read->url.address), "https://pos.example/");
  EXPECT_EQ(std::get<json>(read->body), (json{{"html", "<p>Jami</p>"}, {"base", "about:srcdoc"}}));
  EXPECT_TRUE(read->invoke_key.empty());
  auto with_port = read_frame_print(R"({"origin":"http://127.0.0.1:8080","base":"","html":""})");
  ASSERT_TRUE(with_port);
  EXPECT_EQ(url::serialize(with_port->url.address), "http://127.0.0.1:8080/");
}

// Nothing but one origin, as a document's origin serialises, is taken: no
// grant can name an opaque one, and a path or a default port written out
// would be another text for an origin.
TEST(FramePrint, OnlyAnOriginItselfIsTaken) {
  for (const char* text : {
           R"({"origin":"null","base":"about:srcdoc","html":""})",
           R"({"origin":"https://pos.example/","base":"","html":""})",
           R"({"origin":"https://pos.example/sale","base":"","html":""})",
           R"({"origin":"https://pos.example:443","base":"","html":""})",
           R"({"origin":"HTTPS://POS.EXAMPLE","base":"","html":""})",
           R"({"origin":"https://user@pos.example","base":"","html":""})",
           R"({"origin":"data:text/html,x","base":"","html":""})",
           R"({"origin":"","base":"","html":""})",
           R"({"origin":"https://pos.example","html":""})",
           R"({"origin":"https://pos.example","base":"","html":7})",
           R"(["https://pos.example","",""])",
           "not json",
       }) {
    EXPECT_FALSE(read_frame_print(text)) << text;
  }
}

}  // namespace
}  // namespace kavru
