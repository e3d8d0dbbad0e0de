-- wrk: the ten-level query as the program POSTs it. The key is the benchmark's own, given to the
-- simulated service it starts; it is no user's key.
wrk.method = "POST"
wrk.body = "&two=600123&key=bench-key"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
