#pragma once

// The platform a parse runs for; the paginator measures differently on Android.
enum PlatformType {
    NonePlatformType = 0,
    Android = 1,
    Iphone = 2,
    Mac = 3,
    Windows = 4,
    Linux = 5
};
