#pragma once

class Parameter;

// Signs a request just before it is sent: reads the finished body (and address)
// and inserts headers into the parameter's header map, which must not be null.
// Never deleted through this interface.
class DataEncryptionService {
public:
    virtual void encrypt(Parameter* parameter) = 0;

protected:
    ~DataEncryptionService() = default;
};
