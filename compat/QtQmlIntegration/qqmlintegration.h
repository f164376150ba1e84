// Stands in for Qt's QML integration header where qt6-declarative-dev is not
// installed: Qt's speech header includes it for one macro that only matters
// to QML, which this program does not use.
#pragma once
#ifndef QML_ELEMENT
#define QML_ELEMENT
#endif
