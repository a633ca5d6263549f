// The resource kinds that do the actual loading, each in its own file: a bundle
// file of the active package, an asset out of a loaded bundle, a built-in asset,
// and an image fetched from the network and cached on disk. The factory's table
// (res_factory.cpp) says which names become which kind.
#pragma once
#include "resources/asset_bundle_res.h"
#include "resources/asset_res.h"
#include "resources/net_image_res.h"
#include "resources/resources_res.h"
