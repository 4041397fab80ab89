#pragma once

#include <QWidget>

namespace Signeta {

// The "OTelCol Components" tab: which of two receivers and which of two
// exporters are active, for logs and for traces. Choices go straight into
// the process-wide component list.
class TabComponents : public QWidget {
public:
    explicit TabComponents(QWidget* parent);
};

}  // namespace Signeta
