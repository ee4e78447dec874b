#pragma once
// Owners for GLib values that are not GObjects (GObjectPtr holds those).
#include <glib.h>

#include <memory>

namespace kavru::gtk {

template <auto release>
struct GLibRelease {
  template <typename T>
  void operator()(T* value) const {
    release(value);
  }
};

using GBytesPtr = std::unique_ptr<GBytes, GLibRelease<g_bytes_unref>>;
using GErrorPtr = std::unique_ptr<GError, GLibRelease<g_error_free>>;
using GVariantPtr = std::unique_ptr<GVariant, GLibRelease<g_variant_unref>>;

}  // namespace kavru::gtk
