/*
 * Keeps the two-way registrations between datasets, data sources and data links, and passes
 * dataset events on to the links. A source adds itself to its dataset's sources_ list and each
 * link to its source's links_ list; setters and destructors remove those entries so neither side
 * keeps a pointer to a freed object. A source reports dsInactive while it is disabled or has no
 * dataset, and it drops events while disabled. Edits asked for by a link go through the source.
 */
#include "platform/db/ADODB.h"

#include <algorithm>

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink()
{
    // Leaves the source's list so later events never reach a freed link.
    if (dataSource_)
        std::erase(dataSource_->links_, this);
}

// A link hears ActiveChanged whenever its source changes, so it shows the
// new dataset's state at once.
void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == dataSource_)
        return;
    if (dataSource_)
        std::erase(dataSource_->links_, this);
    dataSource_ = source;
    if (dataSource_)
        dataSource_->links_.push_back(this);
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDataLink::Active() const { return dataSource_ && dataSource_->State() != dsInactive; }

bool TDataLink::Editing() const { return dataSource_ && IsEditing(dataSource_->State()); }

bool TDataLink::Edit()
{
    if (dataSource_)
        dataSource_->Edit();
    // False when there is no source, autoEdit_ is off or the dataset was not browsing.
    return Editing();
}

// ---------------------------------------------------------------- TDataSource

TDataSource::~TDataSource()
{
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    // Links outlive their source; clearing the pointer keeps their destructors from touching this
    // freed source.
    for (TDataLink* link : links_)
        link->dataSource_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
    // Links and handlers learn the new dataset's state; nothing is sent while disabled.
    dataEvent(Event::ActiveChanged, nullptr, 0);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Walks a copy and checks membership again, because an ActiveChanged handler may detach links.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->ActiveChanged();
}

TDataSetState TDataSource::State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }

void TDataSource::Edit()
{
    // Only a browsing dataset is put into edit mode; one already editing or inactive is left as it
    // is.
    if (autoEdit_ && State() == dsBrowse)
        dataSet_->Edit();
}

void TDataSource::dataEvent(Event event, TField* field, int distance)
{
    if (!enabled_)
        return;
    // A handler may detach links or free controls; only links still attached hear.
    const auto each = [this](auto&& call) {
        for (TDataLink* link : std::vector<TDataLink*>(links_))
            if (std::find(links_.begin(), links_.end(), link) != links_.end())
                call(link);
    };
    switch (event) {
    case Event::ActiveChanged:
        each([](TDataLink* l) { l->ActiveChanged(); });
        if (OnStateChange)
            OnStateChange(this);
        // After SetDataSet(nullptr) the state is dsInactive, so there is no data to report.
        if (State() != dsInactive && OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case Event::DataSetChanged:
        each([](TDataLink* l) { l->DataSetChanged(); });
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case Event::Scrolled:
        each([distance](TDataLink* l) { l->DataSetScrolled(distance); });
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case Event::RecordChanged:
        each([field](TDataLink* l) { l->RecordChanged(field); });
        if (OnDataChange)
            OnDataChange(this, field);
        break;
    case Event::StateChanged:
        each([](TDataLink* l) { l->EditingChanged(); });
        if (OnStateChange)
            OnStateChange(this);
        break;
    case Event::UpdateData:
        each([](TDataLink* l) { l->UpdateData(); });
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    case Event::CheckBrowseMode: each([](TDataLink* l) { l->CheckBrowseMode(); }); break;
    case Event::LayoutChanged: each([](TDataLink* l) { l->LayoutChanged(); }); break;
    }
}
