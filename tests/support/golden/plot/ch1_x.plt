IP; SC 0, 1000, 0, 800;
SP 1;
CS 0; SS; DT; SR 0.5, 1; DR 1, 0; PU; PA  500.0,  620.0;
CP -29, 0; LB AMBERVALE           Q57 Series           Plotwave Ver. 2.0

SP 1;
PU; PA  225.0,  152.0;
PD; PA  775.0,  152.0;
PD; PA  775.0,  648.0;
PD; PA  225.0,  648.0;
PD; PA  225.0,  152.0;
PU; PA  250.0,  200.0;
PD; PA  750.0,  200.0;
PD; PA  750.0,  600.0;
PD; PA  250.0,  600.0;
PD; PA  250.0,  200.0;
SP 1;
CS 0; SS; DT; SR 0.5, 1; DR 1, 0; PU; PA  300.0,  165.0;
CP -1, 0; LB 1ms

CS 0; SS; DT; SR 0.5, 1; DR 1, 0; PU; PA  300.0,  184.0;
CP -2, 0; LB 10mV

SP 1;
PU; PA  250.0,  402.0;
PD; PA  251.0,  404.0;
PD; PA  252.0,  400.0;
PD; PA  253.0,  466.0;
SP 0;
